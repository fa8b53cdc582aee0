// Loading and saving a page when the file system fails: a failed save reports the
// platform's error, keeps the old page byte for byte and leaves no temporary file;
// a very long line loads and saves whole.
#include "common/TextFile.h"
#include "editor/Document.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>

// Every test function and data row gets a new directory from init, so entries() shows exactly what
// that one save left behind. The tables are filled once and shared.
class TestDocumentFaults : public QObject {
    Q_OBJECT
    editor::ConversionTables tables;
    std::unique_ptr<QTemporaryDir> dir;

    QString path(const char *name) const { return dir->filePath(QLatin1String(name)); }
    // Hidden and system entries are listed too, so that a temporary file with a leading dot cannot
    // go unnoticed.
    QStringList entries() const
    {
        return QDir(dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QList<QByteArray> portionsOf(const QByteArray &text) { return {text}; }

private Q_SLOTS:
    void initTestCase() { editor::LoadCodes(tables); }
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir.reset(); }

    void failedSaveKeepsThePage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("error");
        QTest::newRow("locked page") << QStringLiteral("locked") << EACCES;
        QTest::newRow("page replaced by a directory") << QStringLiteral("directory") << EISDIR;
        // The target lies below page.html, which is a plain file, so the path cannot be resolved
        // and the error is ENOTDIR.
        QTest::newRow("directory replaced by a file") << QStringLiteral("under-file") << ENOTDIR;
    }
    void failedSaveKeepsThePage()
    {
        QFETCH(QString, how);
        QFETCH(int, error);
        QString target = path("page.html");
        const QByteArray old = "<p>old</p>\r\n";
        if (how == QLatin1String("locked")) {
            textfile::replaceFile(target, old);
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        } else if (how == QLatin1String("directory")) {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("page.html")));
        } else {
            textfile::replaceFile(target, old);
            target = path("page.html/inner.html");
        }
        try {
            editor::SaveDocument(tables, target, portionsOf("<p>new</p>\r\n"));
            // QFAIL records the failure and returns from the test; the handler below sees only
            // what SaveDocument throws.
            QFAIL("the save went through");
        } catch (const textfile::FileFailure &failure) {
            QCOMPARE(failure.number, error);
            QVERIFY(!failure.description.isEmpty());
        }
        // One entry is right in all three cases, as the third one also creates only page.html.
        QCOMPARE(entries(), QStringList{QStringLiteral("page.html")});
        if (how != QLatin1String("directory"))
            QCOMPARE(textfile::readAll(path("page.html")), old);
        // Gives the rights back so that cleanup can remove the entry. The execute right is for the
        // row where page.html is a directory, which cannot be entered without it.
        QFile::setPermissions(path("page.html"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A disk that fills up during the save, made by a file size limit that holds for
    // every user.
    void fullDiskKeepsThePage()
    {
        const QString target = path("page.html");
        // The old page of 3000 bytes fits under the limit of 4096 set below, while the new one of
        // 65536 bytes does not.
        const QByteArray old(3000, 'o');
        textfile::replaceFile(target, old);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with EFBIG instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without special rights.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        int number = 0;
        QString description;
        try {
            editor::SaveDocument(tables, target, portionsOf(QByteArray(64 * 1024, 'n')));
        } catch (const textfile::FileFailure &failure) {
            // The error is only noted here: a failing QCOMPARE would return at once and leave the
            // limit in force.
            number = failure.number;
            description = failure.description;
        }
        // Limit and signal handler are restored before any check, for the same reason. Otherwise
        // hundredMegabyteLine could not write its file.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(number, EFBIG);
        QCOMPARE(description, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(entries(), QStringList{QStringLiteral("page.html")});
        QCOMPARE(textfile::readAll(target), old);
    }

    void loadingADirectoryIsAnError()
    {
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("page.html")));
        try {
            editor::LoadDocument(tables, path("page.html"));
            QFAIL("a directory loaded");
        } catch (const textfile::FileFailure &failure) {
            QCOMPARE(failure.number, EISDIR);
        }
    }

    // One line of 100 MB loads as one line and saves back byte for byte.
    void hundredMegabyteLine()
    {
        constexpr qsizetype kSize = 100 * 1024 * 1024;
        QByteArray text(kSize, 'x');
        // Six bytes replace six, so the text keeps its length of kSize.
        text.replace(kSize / 2, 6, "&#261;");
        text += "\r\n";
        const QString target = path("page.html");
        textfile::replaceFile(target, text);
        editor::LoadedDocument doc = editor::LoadDocument(tables, target);
        QCOMPARE(doc.lineCount, 1);
        QCOMPARE(doc.portions.size(), 1);
        // The reference of six bytes loads as one, which takes off 5, and CR LF adds 2: 104857600
        // becomes 104857597.
        QCOMPARE(doc.portions.first().size(), kSize - 5 + 2);
        // Lets go of this copy before the save, and of the document before the file is read back,
        // to keep fewer 100 MB buffers at a time.
        text.clear();
        editor::SaveDocument(tables, target, doc.portions);
        doc = editor::LoadedDocument();
        const QByteArray saved = textfile::readAll(target);
        QCOMPARE(saved.size(), kSize + 2);
        // The eight bytes run from the x before the reference to the x behind it, so a shift by
        // one byte would show.
        QCOMPARE(saved.mid(kSize / 2 - 1, 8), QByteArray("x&#261;x"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentFaults)
#include "tst_documentfaults.moc"
