// The joining stages in a data directory where other programs and people put
// things: names that would break the list, pieces a user has locked, two pieces
// that would name one page, and a second run in the same directory.
#include "JoiningFixture.h"
#include "common/Cp1250.h"
#include "joining/DataLock.h"
#include "joining/FileList.h"
#include "joining/Joining.h"

#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kPieces[] = {"B-2005-01-03_20_15_07.txt", "B-2005-01-03_20_45_00.txt", "B-2005-01-03_21_15_00.txt",
                               "B-2005-01-04_20_00_00.txt"};

// Makes a file by its raw bytes, which need not be valid UTF-8.
bool writeRaw(const QByteArray &name, const QByteArray &bytes)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}
} // namespace

class TestJoiningRobust : public QObject {
    Q_OBJECT
    JoiningFixture f;

    void setUpStageB() { f.useWorkedTemplates(); }
    joining::StageIO runStageB(const QByteArray &list, bool nameByStamp, bool keepPieces = false)
    {
        joining::JoiningState state;
        joining::JoinChoices choices;
        choices.nameByStamp = nameByStamp;
        choices.keepPieces = keepPieces;
        choices.pagePrefix = QStringLiteral("czat-");
        joining::StageIO io;
        io.text = list;
        joining::RunB(f.m, *f.platform, state, choices, io);
        return io;
    }
    QByteArray log() const { return f.readData(QStringLiteral("Zorvik.log")); }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Each odd name is renamed on disk when listed, each odd character or byte to
    // "_", the rename named in the log; a good mail file beside it is always joined.
    void oddNamesAreRenamedWhenListed_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("line break injecting a list line")
            << QByteArray("A-x\r\n9 A-y.txt") << QStringLiteral("A-x__9_A-y.txt")
            << QByteArray("A-x\\x0D\\x0A9 A-y.txt");
        QTest::newRow("tab") << QByteArray("A-a\tb.txt") << QStringLiteral("A-a_b.txt") << QByteArray("A-a\\x09b.txt");
        QTest::newRow("terminal escape") << QByteArray("A-\x1b]0;x\x07.txt") << QStringLiteral("A-_]0;x_.txt")
                                         << QByteArray("A-\\x1B]0;x\\x07.txt");
        QTest::newRow("letter outside Windows-1250")
            << QByteArray("A-ni\xc3\xb1o.txt") << QStringLiteral("A-ni_o.txt") << QByteArray("A-ni\\xC3\\xB1o.txt");
        QTest::newRow("bytes that are not UTF-8")
            << QByteArray("A-\xff\xfe.txt") << QStringLiteral("A-__.txt") << QByteArray("A-\\xFF\\xFE.txt");
        QTest::newRow("blank") << QByteArray("A-my mail.txt") << QStringLiteral("A-my_mail.txt")
                               << QByteArray("A-my mail.txt");
    }
    void oddNamesAreRenamedWhenListed()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, listed);
        QFETCH(QByteArray, shown);
        f.copyFixture(QStringLiteral("worked-a/Zorvik_MH.zvt"), f.filesDir);
        const QByteArray mail = f.fixture(QStringLiteral("worked-a/A-1.txt"));
        QVERIFY(writeRaw(raw, mail));
        f.writeData(QStringLiteral("A-good.txt"), mail);

        const joining::FileListing listing = joining::ListJoiningFiles(f.m, *f.platform, QStringLiteral("A-*.txt"));
        QCOMPARE(listing.count, 2);
        QStringList names{QStringLiteral("A-good.txt"), listed};
        names.sort(Qt::CaseInsensitive);
        QCOMPARE(listing.text,
                 "1 " + cp1250::fromUnicode(names[0]) + "\r\n2 " + cp1250::fromUnicode(names[1]) + "\r\n");
        QCOMPARE(f.readData(listed), mail);
        QVERIFY(::access(raw.constData(), F_OK) != 0);
        QVERIFY(log().contains("\r\nRenamed " + shown + " -> " + cp1250::fromUnicode(listed) + "\r\n"));

        joining::StageIO io;
        io.text = listing.text;
        QVERIFY(!joining::RunA(f.m, *f.platform, io));
        QVERIFY(io.text.contains("= A-good.txt -> 2\r\n"));
        QVERIFY(io.text.contains("= " + cp1250::fromUnicode(listed) + " -> 2\r\n"));
    }

    // Where the rename fails (the new name is taken) the odd name is passed over with
    // a line in the log; the name already there and the good file are listed.
    void nameThatCannotBeRenamedIsPassedOver()
    {
        QVERIFY(writeRaw("A-x\r\n9 A-y.txt", "odd"));
        f.writeData(QStringLiteral("A-x__9_A-y.txt"), "taken");
        f.writeData(QStringLiteral("A-good.txt"), "good");
        const joining::FileListing listing = joining::ListJoiningFiles(f.m, *f.platform, QStringLiteral("A-*.txt"));
        QCOMPARE(listing.text, QByteArray("1 A-good.txt\r\n2 A-x__9_A-y.txt\r\n"));
        QCOMPARE(f.readData(QStringLiteral("A-x__9_A-y.txt")), QByteArray("taken"));
        QVERIFY(log().contains("\r\n=! Passed over A-x\\x0D\\x0A9 A-y.txt (cannot be renamed to A-x__9_A-y.txt: "
                               "File exists)\r\n"));
    }

    // Entries that are not regular files are not listed and never opened.
    void oddEntriesAreNotListed()
    {
        QCOMPARE(::mkfifo("A-fifo.txt", 0644), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QStringLiteral("A-zero.txt")));
        QVERIFY(QDir::current().mkdir(QStringLiteral("A-dir.txt")));
        f.writeData(QStringLiteral("A-good.txt"), "good");
        const joining::FileListing listing = joining::ListJoiningFiles(f.m, *f.platform, QStringLiteral("A-*.txt"));
        QCOMPARE(listing.text, QByteArray("1 A-good.txt\r\n"));
    }

    // A FIFO where the log should be is never opened (a write would wait for a
    // reader for ever): the run goes on without its log entries.
    void fifoAtTheLogsNameDoesNotHang()
    {
        f.copyFixture(QStringLiteral("worked-a/Zorvik_MH.zvt"), f.filesDir);
        f.copyFixture(QStringLiteral("worked-a/A-1.txt"), f.dataDir);
        QCOMPARE(::mkfifo("Zorvik.log", 0644), 0);
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n";
        QVERIFY(!joining::RunA(f.m, *f.platform, io));
        QCOMPARE(io.text, f.fixture(QStringLiteral("worked-a/report.txt")));
        QCOMPARE(textfile::kindOf(QStringLiteral("Zorvik.log")), textfile::FileKind::Other);
    }

    // A piece the user has locked is not deleted after the run: it is kept and named
    // in the log; the others go.
    void lockedPieceIsKept()
    {
        setUpStageB();
        for (const char *piece : kPieces)
            f.copyFixture(QStringLiteral("worked-b/") + QLatin1String(piece), f.dataDir);
        QVERIFY(QFile::setPermissions(QLatin1String(kPieces[1]), QFile::ReadOwner | QFile::ReadGroup));
        const joining::StageIO io = runStageB(f.fixture(QStringLiteral("worked-b/list.txt")), false);
        QVERIFY(io.finished);
        QCOMPARE(f.dataFiles(QStringLiteral("B-*")), QStringList{QLatin1String(kPieces[1])});
        QVERIFY(log().contains("\r\n=! Piece kept: " + QByteArray(kPieces[1]) + " (Permission denied)\r\n"));
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03.html")),
                 f.fixture(QStringLiteral("worked-b/czat-2005-01-03.html")));
    }

    // Pages named by day and time, two pieces of the same stamp (a piece and a file
    // manager's copy of it) where the second does not continue the first: the second
    // page takes the next free name instead of replacing the first, and the report
    // says so. Both pieces' lines survive the deletion of the pieces.
    void twoPiecesOfOneStampKeepBothPages()
    {
        setUpStageB();
        f.writeData(QStringLiteral("B-2005-01-03_20_15_07.txt"), crlfLines({"a<br>", "b<br>"}));
        f.writeData(QStringLiteral("B-2005-01-03_20_15_07.txt - Kopia.txt"), crlfLines({"x<br>", "y<br>"}));
        f.writeData(QStringLiteral("czat-2005-01-03_20_15_07_1.html"), "older page");
        const joining::FileListing listing = joining::ListJoiningFiles(f.m, *f.platform, QStringLiteral("B-*.txt"));
        const joining::StageIO io = runStageB(listing.text, true);
        QCOMPARE(f.platform->lastText(), QString());
        QVERIFY(io.finished);
        QVERIFY(f.dataFiles(QStringLiteral("B-*")).isEmpty());
        const QByteArray first = f.readData(QStringLiteral("czat-2005-01-03_20_15_07.html"));
        const QByteArray second = f.readData(QStringLiteral("czat-2005-01-03_20_15_07_2.html"));
        QVERIFY(first.contains("\r\na<br>\r\nb<br>\r\n"));
        QVERIFY(second.contains("\r\nx<br>\r\ny<br>\r\n"));
        // An existing page of the same name is replaced as before, by the run's first page only.
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03_20_15_07_1.html")), QByteArray("older page"));
        QVERIFY(io.text.contains("\r\n= (2) czat-2005-01-03_20_15_07_2.html\r\n"
                                 "=! czat-2005-01-03_20_15_07.html was written earlier in this run: this page is "
                                 "czat-2005-01-03_20_15_07_2.html\r\n2 B-2005-01-03_20_15_07.txt_-_Kopia.txt "));
    }

    // A page or piece left under its unfinished name by a killed run is named in the
    // log and removed when the next run begins.
    void leftoversOfAKilledRunAreCleared()
    {
        setUpStageB();
        f.copyFixture(QStringLiteral("worked-b/B-2005-01-04_20_00_00.txt"), f.dataDir);
        f.writeData(QStringLiteral("czat-2005-01-03.html.unfinished"), "half a page");
        runStageB("1 B-2005-01-04_20_00_00.txt\r\n", false);
        QVERIFY(!QFile::exists(QStringLiteral("czat-2005-01-03.html.unfinished")));
        QVERIFY(!QFile::exists(QStringLiteral("czat-2005-01-03.html")));
        QVERIFY(log().contains(
            "\r\n=! Left unfinished by an interrupted run, removed: czat-2005-01-03.html.unfinished\r\n"));
    }

    // The lock is one per data directory; a second taker is refused while the
    // first holds it, and gets it once the first has let go.
    void lockIsOnePerDataDirectory()
    {
        auto first = std::make_unique<joining::DataLock>();
        QVERIFY(first->tryLock());
        QVERIFY(QFile::exists(QLatin1String(joining::kLockFileName)));
        joining::DataLock second;
        QVERIFY(!second.tryLock());
        QVERIFY(second.heldByAnother());
        QVERIFY(second.holder().startsWith(QStringLiteral("process ") +
                                           QString::number(QCoreApplication::applicationPid())));
        first.reset();
        QVERIFY(second.tryLock());
    }

    // A run killed between making the lock file and naming itself in it leaves an
    // empty lock file: a fresh one is respected, an old one taken over.
    void namelessLockOfAKilledRunIsTakenOver()
    {
        f.writeData(QLatin1String(joining::kLockFileName), QByteArray());
        QVERIFY(!joining::DataLock().tryLock());
        QFile file(QLatin1String(joining::kLockFileName));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(joining::DataLock().tryLock());
    }

    // Something other than a lock file at the lock's name is no lock another run
    // holds: the taker says what is there and neither waits for it nor removes it.
    void oddThingAtTheLocksName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("directory") << QStringLiteral("directory")
                                   << QStringLiteral(
                                          "Zorvik-joining.lock in the data directory is a directory, not a lock file");
        QTest::newRow("dangling symlink")
            << QStringLiteral("dangling")
            << QStringLiteral("Zorvik-joining.lock in the data directory is a symbolic link to nowhere, "
                              "not a lock file");
        QTest::newRow("symlink to a file")
            << QStringLiteral("symlink")
            << QStringLiteral("Zorvik-joining.lock in the data directory is a symbolic link, not a lock file");
    }
    void oddThingAtTheLocksName()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        const QString name = QLatin1String(joining::kLockFileName);
        if (kind == QStringLiteral("directory")) {
            QVERIFY(QDir().mkdir(name));
        } else {
            if (kind == QStringLiteral("symlink"))
                f.writeData(QStringLiteral("target"), QByteArray());
            QVERIFY(QFile::link(QStringLiteral("target"), name));
        }
        joining::DataLock lock;
        QVERIFY(!lock.tryLock());
        QVERIFY(!lock.heldByAnother());
        QCOMPARE(lock.problem(), problem);
        QVERIFY(!lock.lock()); // at once, not for ever
        QVERIFY(QFileInfo(name).isSymLink() || QFileInfo(name).isDir());
    }
};

QTEST_GUILESS_MAIN(TestJoiningRobust)
#include "tst_joiningrobust.moc"
