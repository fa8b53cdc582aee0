// The choice of files to publish: the .html files at the top of the data directory
// that are new or changed since their last upload to the address.
#include "editor/Conversion.h"
#include "editor/Document.h"
#include "publish/Choice.h"

#include "support/TestFolders.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace publish;

namespace {

using testfolders::writeFile;

QDateTime modifiedOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.fileTime(QFileDevice::FileModificationTime) : QDateTime();
}

bool setModified(const QString &path, const QDateTime &time)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
}

QStringList names(const QList<LocalFile> &files)
{
    QStringList list;
    for (const LocalFile &f : files)
        list.append(f.name);
    return list;
}

} // namespace

class TestPublishChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyTopLevelHtmlFiles()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        for (const char *name :
             {"index.html", "czat-2005-01-03.html", "czat-2005-01-03_1.html", "search.html", "A-1.txt",
              "B-2005-01-03_20_15_07.txt", "Zorvik.log", "page.htm", "html", "Zorvik_Published.txt", "a.html.bak"})
            writeFile(d.filePath(QString::fromLatin1(name)), name);
        d.mkdir(QStringLiteral("sub"));
        writeFile(d.filePath(QStringLiteral("sub/inner.html")), "x");
        d.mkdir(QStringLiteral("folder.html"));
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), d.filePath(QStringLiteral("link.html"))));
        const Choice choice = ChooseUploads(dir.path(), PublishedFiles());
        QCOMPARE(names(choice.uploads),
                 QStringList({QStringLiteral("czat-2005-01-03.html"), QStringLiteral("czat-2005-01-03_1.html"),
                              QStringLiteral("search.html"), QStringLiteral("index.html")}));
        QCOMPARE(choice.pages, 4);
        QCOMPARE(choice.uploads.constFirst().state.size, qint64(20));
        QCOMPARE(choice.uploads.constFirst().state.sha256,
                 QCryptographicHash::hash("czat-2005-01-03.html", QCryptographicHash::Sha256).toHex());
    }

    void onlyNewAndChanged()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        writeFile(d.filePath(QStringLiteral("same.html")), "same");
        writeFile(d.filePath(QStringLiteral("touched.html")), "touched");
        writeFile(d.filePath(QStringLiteral("changed.html")), "changed now");
        writeFile(d.filePath(QStringLiteral("samesize.html")), "BBBB");
        writeFile(d.filePath(QStringLiteral("new.html")), "new");
        PublishedFiles published;
        const Choice all = ChooseUploads(dir.path(), published);
        for (const LocalFile &f : all.uploads)
            published.insert(f.name, f.state);
        published[QStringLiteral("touched.html")].modified -= 5000;
        published[QStringLiteral("changed.html")].size = 7;
        // Same size, another time and other bytes on record: read, and sent.
        published[QStringLiteral("samesize.html")].sha256 = QByteArray(64, '0');
        published[QStringLiteral("samesize.html")].modified -= 1;
        published.remove(QStringLiteral("new.html"));
        const Choice choice = ChooseUploads(dir.path(), published);
        QCOMPARE(names(choice.uploads), QStringList({QStringLiteral("changed.html"), QStringLiteral("new.html"),
                                                     QStringLiteral("samesize.html")}));
        QCOMPARE(names(choice.touched), QStringList({QStringLiteral("touched.html")}));
        QCOMPARE(choice.pages, 5);
    }

    // A page changed after its upload goes up again, however it was changed: appended
    // to in place (as the joining does), saved anew by the editor with the same size,
    // rewritten in place with the same size within the tick of the clock that gave it
    // the time recorded (which only a recorded time taken too close to the present
    // could miss), or cut short. Uploaded a moment after it was written, or an hour after.
    void changedInAnyWay_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("writtenLongBefore");
        for (const bool longBefore : {false, true}) {
            const char *when = longBefore ? ", published an hour after writing" : ", published at once";
            for (const char *change : {"appended in place", "saved by the editor, same size", "cut short"})
                QTest::newRow(qPrintable(QString::fromLatin1(change) + QString::fromLatin1(when)))
                    << QString::fromLatin1(change) << longBefore;
        }
        QTest::newRow("rewritten in place within the same tick, same size, published at once")
            << QStringLiteral("same tick") << false;
    }

    void changedInAnyWay()
    {
        QFETCH(QString, change);
        QFETCH(bool, writtenLongBefore);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("czat-2026-12-16.html"));
        const QByteArray before = "<html><body>\r\nchat of the day\r\n";
        writeFile(path, before);
        if (writtenLongBefore)
            QVERIFY(setModified(path, QDateTime::currentDateTimeUtc().addSecs(-3600)));
        const QDateTime recordedTime = modifiedOf(path);
        PublishedFiles published;
        const Choice first = ChooseUploads(dir.path(), published);
        QCOMPARE(names(first.uploads), QStringList({QStringLiteral("czat-2026-12-16.html")}));
        published.insert(first.uploads.constFirst().name, first.uploads.constFirst().state);
        QCOMPARE(published.constBegin()->modified == kModifiedUnknown, !writtenLongBefore);

        if (change == QStringLiteral("appended in place")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            QVERIFY(f.write("one more line\r\n") > 0);
        } else if (change == QStringLiteral("saved by the editor, same size")) {
            editor::ConversionTables tables;
            editor::LoadCodes(tables);
            editor::SaveDocument(tables, path, {"<html><body>\r\nCHAT OF THE DAY\r\n"});
        } else if (change == QStringLiteral("cut short")) {
            QVERIFY(QFile::resize(path, 12));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.write("<HTML>") == 6);
            f.close();
            QVERIFY(setModified(path, recordedTime));
        }
        const Choice second = ChooseUploads(dir.path(), published);
        QCOMPARE(names(second.uploads), QStringList({QStringLiteral("czat-2026-12-16.html")}));
        QVERIFY(second.uploads.constFirst().state.sha256 != published.constBegin()->sha256);
    }

    // A page uploaded at once is read again by the next run, which then remembers its
    // time; from then on a run passes it by without reading it.
    void recentTimeIsSettledByTheNextRun()
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("index.html"));
        writeFile(path, "index");
        const qint64 written = modifiedOf(path).toMSecsSinceEpoch();
        PublishedFiles published;
        const Choice first = ChooseUploads(dir.path(), published, written + 100);
        QCOMPARE(first.uploads.size(), 1);
        QCOMPARE(first.uploads.constFirst().state.modified, kModifiedUnknown);
        published.insert(QStringLiteral("index.html"), first.uploads.constFirst().state);

        // Still too recent: read again, and nothing new to remember.
        const Choice soon = ChooseUploads(dir.path(), published, written + kSettledMs - 1);
        QCOMPARE(soon.uploads.size(), 0);
        QCOMPARE(soon.touched.size(), 0);

        const Choice later = ChooseUploads(dir.path(), published, written + kSettledMs + 1);
        QCOMPARE(later.uploads.size(), 0);
        QCOMPARE(names(later.touched), QStringList({QStringLiteral("index.html")}));
        QCOMPARE(later.touched.constFirst().state.modified, written);
        published.insert(QStringLiteral("index.html"), later.touched.constFirst().state);

        // Taken by its size and time: a wrong digest on record is not noticed, as the
        // file is not read.
        published[QStringLiteral("index.html")].sha256 = QByteArray(64, '0');
        const Choice next = ChooseUploads(dir.path(), published, written + 10 * kSettledMs);
        QCOMPARE(next.uploads.size(), 0);
        QCOMPARE(next.touched.size(), 0);
    }

    void unreadablePageIsNamed()
    {
        if (QFileInfo(QStringLiteral("/root")).isWritable() && ::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("locked.html"));
        writeFile(path, "x");
        QFile::setPermissions(path, QFileDevice::Permissions());
        const Choice choice = ChooseUploads(dir.path(), PublishedFiles());
        QCOMPARE(choice.uploads.size(), 0);
        QCOMPARE(choice.problems.size(), 1);
        QVERIFY(choice.problems.constFirst().startsWith(QStringLiteral("locked.html: ")));
    }
};

QTEST_GUILESS_MAIN(TestPublishChoice)
#include "tst_publishchoice.moc"
