// The one-click run with its pieces handed from stage A to stage B in memory: it
// must end exactly as the run through piece files ends, whatever happens on the way
// (pieces replaced, names taken, a stage that stops), with every file of the data
// directory, the reports, the messages and the boxes the same.
#include "JoiningFixture.h"
#include "joining/Joining.h"
#include "joining/PieceHandOff.h"

#include <QFile>
#include <QtTest>

#include <functional>
#include <map>

namespace {

// The second piece of the mail file worked-a/A-1.txt; the first is B-2005-01-03_20_15_07.txt. The
// tests watch this one because, handed over in memory, it has no file of its own after a run that
// goes well.
const QByteArray kSecondPiece = "B-2005-01-03_21_00_30.txt";

// What one run leaves behind, gathered so that two runs can be compared field by field. When stage
// A stops, stage B is not run: reportB stays empty and message is the one of stage A.
struct Outcome {
    bool stoppedA = false;
    QByteArray reportA;
    QByteArray reportB;
    QString message;
    QStringList boxes;
    std::map<QString, QByteArray> files; // every entry of the data directory, directories as "<dir>"
};

using Setup = std::function<void(JoiningFixture &)>;

// Reads the current directory, so it has to be called between the fixture's setUp and tearDown.
// For a directory only its presence is recorded, not what it holds.
std::map<QString, QByteArray> dataDirectory()
{
    std::map<QString, QByteArray> files;
    const QDir dir = QDir::current();
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        files[info.fileName()] = info.isDir() ? QByteArray("<dir>") : textfile::readAll(info.fileName());
    }
    return files;
}

} // namespace

class TestPieceHandOff : public QObject {
    Q_OBJECT
    JoiningFixture f;

    // A failed QCOMPARE in here returns from this helper only, and the calling test goes on with
    // its next line.
    static void compareFiles(const Outcome &memory, const Outcome &files)
    {
        QStringList memoryNames, fileNames;
        for (const auto &entry : memory.files)
            memoryNames.append(entry.first);
        for (const auto &entry : files.files)
            fileNames.append(entry.first);
        // The names come first: a mismatch returns here, so at() in the loop below finds each name
        // and cannot throw.
        QCOMPARE(memoryNames, fileNames);
        for (const auto &[name, bytes] : files.files)
            QCOMPARE(memory.files.at(name), bytes);
    }

    // Both stages as the one-click run does them, the pieces handed over or not.
    Outcome oneClick(const Setup &setup, bool handOver, bool nameByStamp,
                     const std::function<void(const QString &)> &progressA = {},
                     const std::function<void(const QString &)> &progressB = {})
    {
        // Sets up and tears down the fixture itself, as the class has no init or cleanup slot. Two
        // calls in one test therefore start from the same state.
        f.setUp();
        f.copyFixture(QStringLiteral("worked-a/Zorvik_MH.zvt"), f.filesDir);
        f.useWorkedTemplates();
        // Runs once the templates are in place and before stage A, so that it can lay out the mail
        // files and whatever is to stand in the stages' way.
        setup(f);
        Outcome out;
        joining::StageIO a;
        a.text = "1 A-1.txt\r\n2 A-2.txt\r\n";
        a.progress = progressA;
        // The one difference between the two ways: without a hand-off the pieces go from stage to
        // stage as files.
        if (handOver)
            a.handOff = joining::HandOverPieces();
        // True means that stage A stopped. Its text is changed in place: the list of mail files
        // goes in, and what comes out is both its report and the list stage B works from.
        out.stoppedA = joining::RunA(f.m, *f.platform, a);
        out.reportA = a.text;
        out.message = a.message;
        if (!out.stoppedA) {
            joining::JoiningState state;
            joining::JoinChoices choices;
            // With true a page is named by date and time, as czat-2005-01-03_20_15_07.html, with
            // false by the date alone, as czat-2005-01-03.html.
            choices.nameByStamp = nameByStamp;
            choices.pagePrefix = QStringLiteral("czat-");
            joining::StageIO b;
            b.text = a.text;
            b.handOff = a.handOff;
            b.progress = progressB;
            joining::RunB(f.m, *f.platform, state, choices, b);
            out.reportB = b.text;
            out.message = joining::OneClickMessage(a.message, b);
        }
        for (const auto &box : f.platform->messages)
            out.boxes.append(box.text);
        // Has to be read before tearDown, while the run's directory is still the current one.
        out.files = dataDirectory();
        // The log's stamp lines name the data directory, which is new for each run.
        if (out.files.count(QStringLiteral("Zorvik.log")))
            out.files[QStringLiteral("Zorvik.log")].replace(QFile::encodeName(QDir::currentPath()), "<data>");
        f.tearDown();
        return out;
    }

private Q_SLOTS:
    void sameOutcomeAsThroughPieceFiles_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("nameByStamp");
        const QByteArray mail = JoiningFixture::fixture(QStringLiteral("worked-a/A-1.txt"));
        // Moves the mails to the early hours of the same day: "Jan 2005 20:15:07" becomes "Jan
        // 2005 00:15:07". The copy is needed because replace() changes the array it is called on.
        const QByteArray laterMail = QByteArray(mail).replace("Jan 2005 2", "Jan 2005 0");
        // The setups capture by value, since they are kept in the data table and run after this
        // function has returned.
        QTest::newRow("two mail files") << Setup([=](JoiningFixture &) {
            JoiningFixture::writeData(QStringLiteral("A-1.txt"), mail);
            JoiningFixture::writeData(QStringLiteral("A-2.txt"), QByteArray(mail).replace("Mon, 3 Jan", "Tue, 4 Jan"));
        }) << false;
        // The first file holds the same mail twice, so its pieces claim the same names, and the
        // second file brings those names once more with "uno" for "one" in the text.
        QTest::newRow("mails of one date and time") << Setup([=](JoiningFixture &) {
            JoiningFixture::writeData(QStringLiteral("A-1.txt"), mail + mail);
            JoiningFixture::writeData(QStringLiteral("A-2.txt"), laterMail + QByteArray(mail).replace("one", "uno"));
        }) << true;
        QTest::newRow("an older piece of the same name") << Setup([=](JoiningFixture &) {
            JoiningFixture::writeData(QStringLiteral("A-1.txt"), mail);
            JoiningFixture::writeData(QStringLiteral("A-2.txt"), laterMail);
            JoiningFixture::writeData(QString::fromLatin1(kSecondPiece), "older<br>\r\n");
        }) << false;
        // The directory occupies the piece's name with ".unfinished" added, so nothing can be
        // written under that name as a file.
        QTest::newRow("an unfinished name taken by a directory") << Setup([=](JoiningFixture &) {
            JoiningFixture::writeData(QStringLiteral("A-1.txt"), mail);
            JoiningFixture::writeData(QStringLiteral("A-2.txt"), laterMail);
            QDir::current().mkdir(QString::fromLatin1(kSecondPiece + ".unfinished"));
        }) << false;
        QTest::newRow("stage B stopped by a page name") << Setup([=](JoiningFixture &) {
            JoiningFixture::writeData(QStringLiteral("A-1.txt"), mail);
            JoiningFixture::writeData(QStringLiteral("A-2.txt"), laterMail);
            QDir::current().mkdir(QStringLiteral("czat-2005-01-03_20_15_07.html"));
        }) << true;
        // Here the early hours are in the first mail file, so the page that cannot be written
        // belongs to a piece of the second file and stage B has work behind it when it stops.
        QTest::newRow("stage B stopped by a locked page") << Setup([=](JoiningFixture &) {
            JoiningFixture::writeData(QStringLiteral("A-1.txt"), laterMail);
            JoiningFixture::writeData(QStringLiteral("A-2.txt"), mail);
            JoiningFixture::writeData(QStringLiteral("czat-2005-01-03_20_15_07.html"), "kept\r\n");
            QFile::setPermissions(QStringLiteral("czat-2005-01-03_20_15_07.html"), QFile::ReadOwner);
        }) << true;
        QTest::newRow("stage A stopped by a header error") << Setup([=](JoiningFixture &) {
            JoiningFixture::writeData(QStringLiteral("A-1.txt"), mail + laterMail);
            JoiningFixture::writeData(QStringLiteral("A-2.txt"), QByteArray("Subject: chat transcript\r\n"));
        }) << false;
    }
    void sameOutcomeAsThroughPieceFiles()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, nameByStamp);
        // The run through piece files comes first and gives the expected values for the other.
        const Outcome files = oneClick(setup, false, nameByStamp);
        const Outcome memory = oneClick(setup, true, nameByStamp);
        QCOMPARE(memory.stoppedA, files.stoppedA);
        QCOMPARE(memory.reportA, files.reportA);
        QCOMPARE(memory.reportB, files.reportB);
        QCOMPARE(memory.message, files.message);
        QCOMPARE(memory.boxes, files.boxes);
        compareFiles(memory, files);
    }

    // A mail file that vanishes while stage A runs ends it with its report: the
    // pieces made so far are piece files, as they would have been.
    void stageAStoppedLeavesThePiecesMadeSoFar()
    {
        const QByteArray mail = JoiningFixture::fixture(QStringLiteral("worked-a/A-1.txt"));
        const Setup setup = [=](JoiningFixture &) {
            JoiningFixture::writeData(QStringLiteral("A-1.txt"), mail);
            JoiningFixture::writeData(QStringLiteral("A-2.txt"), mail);
        };
        // Stage A reports each mail file by name as it goes. Removing A-2.txt while A-1.txt is
        // reported makes the second file fail after the pieces of the first were found.
        const auto vanish = [](const QString &name) {
            if (name == QStringLiteral("A-1.txt"))
                QFile::remove(QStringLiteral("A-2.txt"));
        };
        const Outcome files = oneClick(setup, false, false, vanish);
        const Outcome memory = oneClick(setup, true, false, vanish);
        QVERIFY(memory.stoppedA);
        QCOMPARE(memory.reportA, files.reportA);
        QCOMPARE(memory.boxes, files.boxes);
        compareFiles(memory, files);
        // This piece would have stayed in memory had stage A ended well; after a stop it has to be
        // a file.
        QVERIFY(memory.files.count(QString::fromLatin1(kSecondPiece)));
    }

    // The pieces after the run's first one never reach the disk.
    void piecesAfterTheFirstStayInMemory()
    {
        const QByteArray mail = JoiningFixture::fixture(QStringLiteral("worked-a/A-1.txt"));
        QStringList onDisk;
        const Outcome memory = oneClick(
            [=](JoiningFixture &) {
                JoiningFixture::writeData(QStringLiteral("A-1.txt"), mail);
                JoiningFixture::writeData(QStringLiteral("A-2.txt"), QByteArray(mail).replace("Mon, 3", "Tue, 4"));
            },
            true, false, {},
            [&](const QString &name) {
                // Looked up at the moment stage B names the piece, so a file that is there only
                // during the run is noticed too.
                if (QFile::exists(name))
                    onDisk.append(name);
            });
        QCOMPARE(onDisk, QStringList{QStringLiteral("B-2005-01-03_20_15_07.txt")});
        // Two mail files with two mails each give four pieces, and stage B takes all four.
        QCOMPARE(memory.message, QStringLiteral("A: 2 -> 4, B: 4 -> 4"));
    }

    // A mail file changed between the stages no longer holds the pieces stage A
    // found: stage B stops with a report naming it, the pages so far stay, and the
    // pieces that cannot be written from it are named in the log.
    void mailFileChangedBetweenTheStages()
    {
        f.setUp();
        f.copyFixture(QStringLiteral("worked-a/Zorvik_MH.zvt"), f.filesDir);
        f.useWorkedTemplates();
        const QByteArray mail = JoiningFixture::fixture(QStringLiteral("worked-a/A-1.txt"));
        JoiningFixture::writeData(QStringLiteral("A-1.txt"), mail);
        joining::StageIO a;
        a.text = "1 A-1.txt\r\n";
        a.handOff = joining::HandOverPieces();
        QVERIFY(!joining::RunA(f.m, *f.platform, a));
        // The text grows after stage A has read it, so what the hand-off knows of this file no
        // longer fits.
        JoiningFixture::writeData(QStringLiteral("A-1.txt"), QByteArray(mail).replace("three", "three and more"));
        joining::JoiningState state;
        joining::JoinChoices choices;
        choices.pagePrefix = QStringLiteral("czat-");
        joining::StageIO b;
        b.text = a.text;
        b.handOff = a.handOff;
        joining::RunB(f.m, *f.platform, state, choices, b);
        QVERIFY(b.failed);
        // The report names the changed mail file first, then the piece and the page stage B was
        // at.
        QCOMPARE(f.platform->lastText(), QStringLiteral("A-1.txt changed after stage A to B read it (5)\r\n"
                                                        "B -> C: B-2005-01-03_21_00_30.txt\r\nczat-2005-01-03.html"));
        QVERIFY(f.readData(QStringLiteral("Zorvik.log"))
                    .contains("\r\n=! Piece not written: B-2005-01-03_21_00_30.txt (A-1.txt changed after stage A to "
                              "B read it)\r\n"));
        // The run's first piece is a file from stage A on, so the change to the mail file does not
        // touch it.
        QCOMPARE(f.readData(QStringLiteral("B-2005-01-03_20_15_07.txt")),
                 f.fixture(QStringLiteral("worked-a/B-2005-01-03_20_15_07.txt")));
        QVERIFY(!QFile::exists(QString::fromLatin1(kSecondPiece)));
        f.tearDown();
    }
};

QTEST_GUILESS_MAIN(TestPieceHandOff)
#include "tst_piecehandoff.moc"
