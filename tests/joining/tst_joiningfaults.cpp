// The joining stages when the file system fails them: a piece or page that cannot
// be written, a full disk, a file deleted after the list was taken, an unusable
// fixed-files directory or log, a locked page and a very long line. Every case
// must end in a report, keep what was on disk and leave no stray file.
#include "JoiningFixture.h"
#include "joining/Joining.h"

#include <QFile>
#include <QtTest>

#include <functional>

#include <cerrno>
#include <cstring>

namespace {
const char *const kFirstPiece = "B-2005-01-03_20_15_07.txt";
const char *const kPieces[] = {"B-2005-01-03_20_15_07.txt", "B-2005-01-03_20_45_00.txt", "B-2005-01-03_21_15_00.txt",
                               "B-2005-01-04_20_00_00.txt"};

QString errorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral(" (") + QString::number(err) +
           QStringLiteral(")");
}
} // namespace

class TestJoiningFaults : public QObject {
    Q_OBJECT
    JoiningFixture f;

    void setUpStageA()
    {
        f.copyFixture(QStringLiteral("worked-a/Zorvik_MH.zvt"), f.filesDir);
        f.copyFixture(QStringLiteral("worked-a/A-1.txt"), f.dataDir);
    }
    void setUpStageB()
    {
        f.useWorkedTemplates();
        for (const char *piece : kPieces)
            f.copyFixture(QStringLiteral("worked-b/") + QLatin1String(piece), f.dataDir);
    }
    // Runs stage B to C over the listed pieces, pages named by day or by stamp.
    joining::StageIO runStageB(bool nameByStamp, std::function<void(const QString &)> progress = {})
    {
        joining::JoiningState state;
        joining::JoinChoices choices;
        choices.nameByStamp = nameByStamp;
        choices.pagePrefix = QStringLiteral("czat-");
        joining::StageIO io;
        io.text = pieceList();
        io.progress = std::move(progress);
        joining::RunB(f.m, *f.platform, state, choices, io);
        return io;
    }
    static QByteArray pieceList()
    {
        QByteArray list;
        int k = 0;
        for (const char *piece : kPieces)
            list += QByteArray::number(++k) + ' ' + piece + "\r\n";
        return list;
    }
    // Files of the data directory other than the log.
    static QStringList dataEntries()
    {
        QStringList names = QDir::current().entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        names.removeAll(QStringLiteral("Zorvik.log"));
        return names;
    }
    QString lastMessage() const { return f.platform->lastText(); }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // A piece file that cannot be created (its name taken by a directory, as in a data
    // directory that refuses new files) ends the run with a report naming the mail
    // file and the piece, and leaves the mail file and the directory as they were.
    void pieceThatCannotBeCreated()
    {
        setUpStageA();
        const QByteArray mail = f.readData(QStringLiteral("A-1.txt"));
        QVERIFY(QDir::current().mkdir(QLatin1String(kFirstPiece)));
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n";
        QVERIFY(joining::RunA(f.m, *f.platform, io));
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(lastMessage(),
                 errorText(EISDIR) + QStringLiteral("\r\nA -> B: A-1.txt\r\n") + QLatin1String(kFirstPiece));
        QCOMPARE(f.readData(QStringLiteral("A-1.txt")), mail);
        QCOMPARE(dataEntries(), (QStringList{QStringLiteral("A-1.txt"), QLatin1String(kFirstPiece)}));
        QVERIFY(QFileInfo(QLatin1String(kFirstPiece)).isDir());
        QVERIFY(!io.finished);
        QVERIFY(f.readData(QStringLiteral("Zorvik.log")).contains("=!! " + errorText(EISDIR).toLatin1()));
    }

    // A device at the piece's name (here /dev/full) is refused, never opened: the
    // half piece is removed, the report says why, the device link stays.
    void pieceNameTakenByADevice()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        setUpStageA();
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), QLatin1String(kFirstPiece)));
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n";
        QVERIFY(joining::RunA(f.m, *f.platform, io));
        QCOMPARE(lastMessage(),
                 QStringLiteral("Not a regular file (22)\r\nA -> B: A-1.txt\r\n") + QLatin1String(kFirstPiece));
        QCOMPARE(dataEntries(), (QStringList{QStringLiteral("A-1.txt"), QLatin1String(kFirstPiece)}));
        QVERIFY(io.text.startsWith("= A-1.txt -> 0\r\n"));
    }

    // A mail file deleted after the list was accepted: the files before it are done,
    // then the run ends with a report naming it.
    void mailFileDeletedAfterListing()
    {
        setUpStageA();
        f.copyFixture(QStringLiteral("worked-a/A-1.txt"), f.dataDir);
        QVERIFY(QFile::copy(QStringLiteral("A-1.txt"), QStringLiteral("A-2.txt")));
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n2 A-2.txt\r\n";
        io.progress = [](const QString &name) {
            if (name == QStringLiteral("A-1.txt"))
                QFile::remove(QStringLiteral("A-2.txt"));
        };
        QVERIFY(joining::RunA(f.m, *f.platform, io));
        QCOMPARE(lastMessage(), errorText(ENOENT) + QStringLiteral("\r\nA -> B: A-2.txt\r\n"));
        QVERIFY(io.text.startsWith("= A-1.txt -> 2\r\n"));
        QVERIFY(io.text.contains("= A-2.txt -> 0\r\n"));
        QCOMPARE(f.readData(QStringLiteral("B-2005-01-03_20_15_07.txt")),
                 f.fixture(QStringLiteral("worked-a/B-2005-01-03_20_15_07.txt")));
    }

    // A piece deleted after the list was accepted: the pages written so far stay,
    // no piece is deleted, the report names the missing piece and the page.
    void pieceDeletedAfterListing()
    {
        setUpStageB();
        const joining::StageIO io = runStageB(false, [](const QString &name) {
            if (name == QLatin1String(kPieces[1]))
                QFile::remove(QLatin1String(kPieces[2]));
        });
        QCOMPARE(lastMessage(), errorText(ENOENT) + QStringLiteral("\r\nB -> C: ") + QLatin1String(kPieces[2]) +
                                    QStringLiteral("\r\nczat-2005-01-03.html"));
        QVERIFY(!io.textChanged);
        QVERIFY(!io.finished);
        const QList<QByteArray> page = textfile::splitLines(f.readData(QStringLiteral("czat-2005-01-03.html")));
        QCOMPARE(page.size(), 3 + 6 + 2); // header, a to f, two date and time lines
        for (const char *piece : {kPieces[0], kPieces[1], kPieces[3]})
            QVERIFY(QFileInfo::exists(QLatin1String(piece)));
        QCOMPARE(dataEntries().size(), 4);
    }

    // A device at the page's name is refused: the report names the piece and the
    // page; the pieces stay.
    void pageNameTakenByADevice()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        setUpStageB();
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), QStringLiteral("czat-2005-01-03_20_15_07.html")));
        const joining::StageIO io = runStageB(true);
        QCOMPARE(lastMessage(), QStringLiteral("Not a regular file (22)\r\nB -> C: ") + QLatin1String(kPieces[0]) +
                                    QStringLiteral("\r\nczat-2005-01-03_20_15_07.html"));
        QVERIFY(QFileInfo(QStringLiteral("czat-2005-01-03_20_15_07.html")).isSymLink());
        for (const char *piece : kPieces)
            QVERIFY(QFileInfo::exists(QLatin1String(piece)));
        QVERIFY(!io.finished);
    }

    // A page the user has locked (no write permission at all) is not replaced, for
    // the superuser either: the run stops with a report and the page keeps its text.
    void lockedPageIsNotReplaced()
    {
        setUpStageB();
        const QString page = QStringLiteral("czat-2005-01-03_20_15_07.html");
        f.writeData(page, "kept\r\n");
        QVERIFY(QFile::setPermissions(page, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const joining::StageIO io = runStageB(true);
        QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(lastMessage(), errorText(EACCES) + QStringLiteral("\r\nB -> C: ") + QLatin1String(kPieces[0]) +
                                    QStringLiteral("\r\n") + page);
        QCOMPARE(f.readData(page), QByteArray("kept\r\n"));
        for (const char *piece : kPieces)
            QVERIFY(QFileInfo::exists(QLatin1String(piece)));
        QCOMPARE(dataEntries().size(), 5);
    }

    // The fixed-files directory is gone: the mail header description cannot be
    // opened, which is reported; the stage stops with its message and writes nothing.
    void missingFixedFilesDirectory()
    {
        setUpStageA();
        QVERIFY(QDir(f.filesDir).removeRecursively());
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n";
        QVERIFY(joining::RunA(f.m, *f.platform, io));
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(lastMessage(), errorText(ENOENT) + QStringLiteral("\r\nOpening Mail Header\r\nFile: ") + f.m.MHPath);
        QCOMPARE(io.message, QStringLiteral("Mail Header File Problem"));
        QCOMPARE(dataEntries(), QStringList{QStringLiteral("A-1.txt")});
    }

    // Templates that cannot be read (the fixed-files directory is a file): the pages
    // are made without header and trailer, which the totals show.
    void fixedFilesDirectoryIsAFile()
    {
        setUpStageB();
        QVERIFY(QDir(f.filesDir).removeRecursively());
        f.writeData(f.filesDir.chopped(1), "not a directory");
        const joining::StageIO io = runStageB(false);
        QVERIFY(io.finished);
        QVERIFY(io.text.contains("Total records = 0 + 7 + 3 + 0 = 10\r\n"));
        QCOMPARE(textfile::splitLines(f.readData(QStringLiteral("czat-2005-01-03.html"))).size(), 10);
        QFile::remove(f.filesDir.chopped(1));
    }

    // A log that cannot be written (its name taken by a directory) does not keep the
    // stages from their work, and the directory is left alone.
    void logThatCannotBeWritten()
    {
        setUpStageA();
        QVERIFY(QDir::current().mkdir(QStringLiteral("Zorvik.log")));
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n";
        QVERIFY(!joining::RunA(f.m, *f.platform, io));
        QCOMPARE(io.message, QStringLiteral("1 -> 2"));
        QVERIFY(f.platform->messages.isEmpty());
        QVERIFY(QFileInfo(QStringLiteral("Zorvik.log")).isDir());
        QCOMPARE(f.readData(QStringLiteral("B-2005-01-03_20_15_07.txt")),
                 f.fixture(QStringLiteral("worked-a/B-2005-01-03_20_15_07.txt")));
    }

    // One utterance of 100 MB in a mail: it reaches its piece whole.
    void hundredMegabyteLine()
    {
        setUpStageA();
        constexpr qsizetype kSize = 100 * 1024 * 1024;
        QByteArray line(kSize, 'x');
        line.replace(kSize - 4, 4, "<br>");
        {
            textfile::OutputFile mail(QStringLiteral("A-9.txt"), textfile::OutputFile::Truncate);
            mail.write("Subject: chat transcript\r\nDate: Mon, 3 Jan 2005 20:15:07 +0100\r\nFrom: someone\r\n");
            mail.writeLine(line);
            mail.close();
        }
        joining::StageIO io;
        io.text = "1 A-9.txt\r\n";
        QVERIFY(!joining::RunA(f.m, *f.platform, io));
        QCOMPARE(io.message, QStringLiteral("1 -> 1"));
        const QByteArray piece = f.readData(QStringLiteral("B-2005-01-03_20_15_07.txt"));
        QCOMPARE(piece.size(), kSize + 2);
        QVERIFY(piece.startsWith("xxxx") && piece.endsWith("x<br>\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestJoiningFaults)
#include "tst_joiningfaults.moc"
