// Files that are not what they seem, and replacements that must not change who
// owns a file or which names it has.
//
// The ownership and folder cases need a second user: they run as root (as they do
// here and in CI), give files to nobody (uid and gid 65534) or act as nobody for a
// while, and are skipped when the test does not run as root.
#include "common/TextFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using textfile::FileFailure;

namespace {

constexpr uid_t kNobody = 65534;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(native(path).constData(), &st);
    return st;
}

// The failure's number, or 0 when the action did not fail.
int failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const FileFailure &failure) {
        return failure.number;
    }
    return 0;
}

// Acts as nobody until destroyed (the effective ids only, so root comes back).
class AsNobody {
public:
    AsNobody() { ok_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0; }
    ~AsNobody()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            std::abort();
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

} // namespace

class TestTextFileFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    QString in(const char *name) const { return dir_->filePath(QLatin1String(name)); }

private Q_SLOTS:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        ::chmod(native(dir_->path()).constData(), 0700);
        dir_.reset();
    }

    // Each odd name is refused for every way of opening it, at once: a FIFO without
    // a writer would block a read and one without a reader a write; /dev/zero never
    // ends.
    void oddNamesAreNeverOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
        QTest::newRow("link to /dev/null") << QStringLiteral("null");
        QTest::newRow("directory") << QStringLiteral("dir");
    }
    void oddNamesAreNeverOpened()
    {
        QFETCH(QString, kind);
        const QString path = in("A-odd.txt");
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(native(path).constData(), 0666), 0);
        else if (kind == QLatin1String("dir"))
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/") + kind, path));
        const int expected = kind == QLatin1String("dir") ? EISDIR : EINVAL;

        QCOMPARE(textfile::kindOf(path),
                 kind == QLatin1String("dir") ? textfile::FileKind::Directory : textfile::FileKind::Other);
        QCOMPARE(failureOf([&] { textfile::readAll(path); }), expected);
        QCOMPARE(failureOf([&] { textfile::LineReader reader(path); }), expected);
        QCOMPARE(failureOf([&] { textfile::OutputFile(path, textfile::OutputFile::Truncate); }), expected);
        QCOMPARE(failureOf([&] { textfile::appendToFile(path, "x"); }), expected);
        QCOMPARE(failureOf([&] { textfile::replaceFile(path, "x"); }), expected);
        textfile::replaceFile(textfile::unfinishedName(path), "x");
        QCOMPARE(failureOf([&] { textfile::finishFile(path); }), expected);
        // The name still stands for what it was.
        QCOMPARE(textfile::kindOf(path),
                 kind == QLatin1String("dir") ? textfile::FileKind::Directory : textfile::FileKind::Other);
    }

    void unfinishedFileTakesItsNameWhole()
    {
        const QString path = in("page.html");
        textfile::replaceFile(path, "old");
        textfile::appendToFile(textfile::unfinishedName(path), "new");
        QCOMPARE(textfile::readAll(path), QByteArray("old"));
        textfile::finishFile(path);
        QCOMPARE(textfile::readAll(path), QByteArray("new"));
        QVERIFY(!QFile::exists(textfile::unfinishedName(path)));
    }

    void secondHardLinkStaysJoined()
    {
        const QString path = in("page.html");
        const QString other = in("same-page.html");
        textfile::replaceFile(path, "old");
        QCOMPARE(::link(native(path).constData(), native(other).constData()), 0);
        textfile::replaceFile(path, "new text");
        QCOMPARE(textfile::readAll(other), QByteArray("new text"));
        QCOMPARE(statOf(path).st_nlink, nlink_t(2));
        // Shorter text leaves nothing of the old one behind.
        textfile::replaceFile(path, "n");
        QCOMPARE(textfile::readAll(other), QByteArray("n"));
    }

    void ownerAndGroupAreKept()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to give a file to a second user");
        const QString path = in("page.html");
        textfile::replaceFile(path, "old");
        QCOMPARE(::chown(native(path).constData(), kNobody, kNobody), 0);
        // Root saving a user's page leaves it the user's.
        textfile::replaceFile(path, "by root");
        QCOMPARE(statOf(path).st_uid, kNobody);
        QCOMPARE(statOf(path).st_gid, gid_t(kNobody));
        QCOMPARE(textfile::readAll(path), QByteArray("by root"));

        // A user who may write another user's shared page (but cannot give a file
        // away) writes into it; the owner can still write it afterwards.
        const QString shared = in("shared.html");
        textfile::replaceFile(shared, "old");
        ::chmod(native(shared).constData(), 0666);
        ::chmod(native(dir_->path()).constData(), 0777);
        {
            AsNobody nobody;
            QVERIFY(nobody.ok());
            textfile::replaceFile(shared, "by nobody");
        }
        QCOMPARE(statOf(shared).st_uid, uid_t(0));
        QCOMPARE(textfile::readAll(shared), QByteArray("by nobody"));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void folderWithoutWriteAccessStillSaves()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as a second user");
        const QString path = in("page.html");
        textfile::replaceFile(path, "old");
        QCOMPARE(::chown(native(path).constData(), kNobody, kNobody), 0);
        ::chmod(native(dir_->path()).constData(), 0755);
        {
            AsNobody nobody;
            QVERIFY(nobody.ok());
            textfile::replaceFile(path, "saved");
            // A locked file is still refused.
            ::chmod(native(path).constData(), 0444);
            QCOMPARE(failureOf([&] { textfile::replaceFile(path, "lost"); }), EACCES);
        }
        QCOMPARE(textfile::readAll(path), QByteArray("saved"));
    }

    // A write into the file that fails half-way (here at a file size limit) puts the
    // old text back and says so.
    void failedWriteInPlaceKeepsOldText()
    {
        const QString path = in("page.html");
        const QString other = in("link.html");
        const QByteArray old(100, 'o');
        textfile::replaceFile(path, old);
        QCOMPARE(::link(native(path).constData(), native(other).constData()), 0);

        struct rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString description;
        int number = 0;
        try {
            textfile::replaceFile(path, QByteArray(10000, 'n'));
        } catch (const FileFailure &failure) {
            number = failure.number;
            description = failure.description;
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(number, EFBIG);
        QVERIFY2(description.endsWith(QLatin1String("; the file keeps its old text")), qPrintable(description));
        QCOMPARE(textfile::readAll(path), old);
    }
};

QTEST_GUILESS_MAIN(TestTextFileFaults)
#include "tst_textfilefaults.moc"
