/*
 * Tests the frmGetMail window, which cuts mail files (A) into chat pieces (B) and joins the pieces
 * into an HTML page (C), on real files in a temporary current directory. A test writes its files
 * and sets m_ first and then calls open(), because the window makes its first list while opening.
 * Mouse and key events drive the stages, and the results are read from the text box, the message
 * line, the colours of the letters and the disk. m_, platform_ and state_ are shared by the
 * windows of one test and reset by init() before the next.
 */
#include "common/TextFile.h"
#include "common/WidgetText.h"
#include "joining/DataLock.h"
#include "joining/LetterLabel.h"
#include "joining/PictureButton.h"
#include "joining/frmGetMail.h"
#include "support/FakePlatform.h"
#include "templates/Templates.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The two backgrounds of a letter; a right click switches between them. On B, light green deletes
// the pieces after the join and light cyan keeps them. On C, light cyan puts the time of the first
// piece into the page name as well as the day.
const QColor kLightGreen(0xC0, 0xFF, 0xC0);
const QColor kLightCyan(0xC0, 0xFF, 0xFF);
// The text colours of a letter. Blue marks the letter whose files were just listed. Red marks
// where the work stands: A for a sent file, B after the first stage, C after the second. Black is
// for the rest.
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 0xFF);
const QColor kRed(0xFF, 0, 0);

// Text of the mail header template. The three lines after the blank one are the beginnings of the
// lines that open each mail in kMails, where the Date and From lines go on with their values. A
// template of just a blank line is refused with a message.
const QByteArray kMailHeader = "Date: 03214\r\n"
                               "\r\n"
                               "Subject: chat transcript\r\n"
                               "Date:\r\n"
                               "From:\r\n";

// Two mails; the second takes up the last utterance of the first.
const QByteArray kMails = "Subject: chat transcript\r\n"
                          "Date: Mon, 3 Jan 2005 20:15:07 +0100\r\n"
                          "From: someone\r\n"
                          "anna: hello<br>\r\n"
                          "piotr: this is a long\r\n"
                          "utterance<br>\r\n"
                          "</body></html>\r\n"
                          "Subject: chat transcript\r\n"
                          "Date: Mon, 3 Jan 2005 21:00:30 +0100\r\n"
                          "From: someone\r\n"
                          "piotr: this is a long utterance<br>\r\n"
                          "anna: yes<br>\r\n"
                          "piotr: bye<br>\r\n"
                          "</body></html>\r\n";

// The page made from kMails. The utterance that the first mail breaks over two lines is one line
// here, and it appears once although the second mail repeats it. Each mail's utterances are
// followed by a line with the day and time of that mail.
const QByteArray kPage = "<html><body>\r\n"
                         "<h1>2005-01-03</h1>\r\n"
                         "<p>\r\n"
                         "anna: hello<br>\r\n"
                         "piotr: this is a long utterance<br>\r\n"
                         "== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> 20:15:07</font> ==<br>\r\n"
                         "anna: yes<br>\r\n"
                         "piotr: bye<br>\r\n"
                         "== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> 21:00:30</font> ==<br>\r\n"
                         "</p>\r\n"
                         "</body></html>\r\n";

// The report on kMails. 2/2->2 says that both utterances of the first piece were taken, 2 in all;
// 2/3->4 says that 2 of the 3 in the second were new, 4 in all. The total counts the lines of
// kPage: 3 of the header, 4 utterances, 2 time lines and 2 of the trailer, 11 together.
const QByteArray kJoinReport = "= (1) czat-2005-01-03.html\r\n"
                               "1 B-2005-01-03_20_15_07.txt 2/2->2 anna: hello<br>\r\n"
                               "2 B-2005-01-03_21_00_30.txt 2/3->4 piotr: this is a long utterance<br>\r\n"
                               "Total records = 3 + 4 + 2 + 2 = 11\r\n"
                               "\r\n";

// The last line asks whether to open the larger help, which is why the box has Yes and No buttons.
const QString kHelpText = QStringLiteral("1) Sprawdz czy plik(i) do obrobki sa pokazane w duzym oknie.\n"
                                         "2) Kliknij misia.\n"
                                         "Powstanie plik z transkryptem (jak dobrze pojdzie).\n"
                                         "Jesli chcesz wersje dla zaawansowanych, kliknij na znak zakazu wjazdu.\n"
                                         "\n"
                                         "Chcesz wiecej informacji z duzego pliku Pomocy?");

// Raw text keeps no-break blanks, which toPlainText() would turn into plain ones, so a wrong blank
// in the box shows up. The expected values have \r\n between lines.
QByteArray boxText(const frmGetMail &w)
{
    return widgettext::fromWidget(w.txtA->document()->toRawText());
}

// Reads the palette and not the screen, so the colour can be checked while the letter is hidden,
// as it is in the simple view.
QColor textColor(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

QColor backColor(const QWidget *w)
{
    return w->palette().color(QPalette::Window);
}

// A relative name lands in the test's directory, which init() makes current. An existing file is
// replaced, so a test can put its own text over a template after writeTemplates().
void touch(const QString &name, const QByteArray &bytes = QByteArray())
{
    textfile::replaceFile(name, bytes);
}
} // namespace

class TestGetMail : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    Module1 m_;
    FakePlatform platform_;
    // Outlives the single window: it carries the last page from one opening to the next. A new
    // value in init() keeps a page of one test out of another.
    joining::JoiningState state_;

    QString path(const QString &name) const { return dir_.filePath(name); }

    // Shows the window without a modal loop, so the test goes on and acts on it directly.
    // SentFile, the header ids and the files on disk have to be ready before the call. The window
    // is destroyed with the returned pointer.
    std::unique_ptr<frmGetMail> open()
    {
        auto w = std::make_unique<frmGetMail>(m_, platform_, state_);
        w->show();
        return w;
    }

    // Needed by the tests that run a stage. The paths come from init(), so it cannot be called
    // earlier. The yyyy-mm-dd of the header becomes the day of the page, 2005-01-03 in kPage.
    void writeTemplates()
    {
        touch(m_.MHPath, kMailHeader);
        touch(m_.THPath, "<html><body>\r\n<h1>yyyy-mm-dd</h1>\r\n<p>\r\n");
        touch(m_.TTPath, "</p>\r\n</body></html>\r\n");
    }

private Q_SLOTS:
    void init()
    {
        // This removes the directory itself too; mkpath() below makes it again along with its
        // subfolder, and it must exist before it can be made current.
        QDir(dir_.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir_.path() + QStringLiteral("/fixed")));
        QDir::setCurrent(dir_.path());
        m_ = Module1();
        m_.ProgramTitle = QStringLiteral("Zorvik");
        // File names are appended to FilesDir as they are, so it has to end in a separator.
        m_.FilesDir = withTrailingSeparator(path(QStringLiteral("fixed")));
        m_.LogPath = path(QStringLiteral("Zorvik.log"));
        m_.HelpCommand = path(QStringLiteral("ZorvikHelp"));
        m_.THPrefix = QStringLiteral("Zorvik_TH-");
        m_.THIds = QStringList{QStringLiteral("czat")};
        // The index of the last id, not the number of ids: 0 for the single id here, 1 where a
        // test sets two.
        m_.THLast = 0;
        m_.MHPath = m_.FilesDir + QStringLiteral("Zorvik_MH.zvt");
        m_.TTPath = m_.FilesDir + QStringLiteral("Zorvik_TT.zvt");
        // Builds THPath from FilesDir, THPrefix and the chosen id, so those are set first. With
        // the id czat the name is Zorvik_TH-czat.zvt in the fixed folder.
        templates::SetTHPath(m_);
        platform_ = FakePlatform();
        state_ = joining::JoiningState();
    }

    // Looks at the hidden pictures as well as the visible ones; a failure prints the accessible
    // name of the picture that did not load.
    void picturesAreDrawn()
    {
        const auto w = open();
        for (const PictureButton *p :
             {w->imgEasy, w->imgHelp, w->imgAdvancedOff, w->imgAdvancedOn, w->imgA[0], w->imgA[1]})
            QVERIFY2(p->pictureLoaded(), qPrintable(p->accessibleName()));
    }

    // A sent file is listed alone. A-other.txt would fit the A pattern but stays out, and
    // A-mail.txt is listed although it was not created: opening the window does not look for it on
    // disk.
    void sentFileStartsReady()
    {
        touch(QStringLiteral("A-other.txt"));
        m_.SentFile = QStringLiteral("A-mail.txt");
        const auto w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("GetMail"));
        QCOMPARE(boxText(*w), QByteArray("1 A-mail.txt"));
        QCOMPARE(w->lblMsg->text(), QStringLiteral("Ready"));
        QCOMPARE(textColor(w->lblA[0]), kRed);
        QCOMPARE(textColor(w->lblA[1]), kBlack);
        QCOMPARE(textColor(w->lblA[2]), kBlack);
        for (const QLabel *letter : w->lblA)
            QCOMPARE(backColor(letter), kLightGreen);
        // The simple view.
        QVERIFY(w->imgEasy->isVisible());
        QVERIFY(w->imgHelp->isVisible());
        QVERIFY(w->imgAdvancedOff->isVisible());
        QVERIFY(!w->imgAdvancedOn->isVisible());
        QVERIFY(!w->lblA[0]->isVisible());
        QVERIFY(!w->imgA[0]->isVisible());
        QVERIFY(!w->cmbMenu->isVisible());
        w->close();
        // Closing uses up the sent file, so it is not offered again at the next opening. DocPath
        // stays empty because no page was made.
        QVERIFY(m_.SentFile.isEmpty());
        QVERIFY(m_.DocPath.isEmpty());
    }

    // The rows cover a name with another letter, a name with another ending, and names in mixed
    // case. Case is ignored in the match and in the order, so a-C.TXT comes after A-b.txt. Just
    // the count of one gives the singular "file".
    void listingMessage_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("count");
        QTest::newRow("no file") << QStringList{QStringLiteral("B-x.txt")} << QByteArray() << QStringLiteral("0 files");
        QTest::newRow("one file") << QStringList{QStringLiteral("A-1.txt"), QStringLiteral("A-1.html")}
                                  << QByteArray("1 A-1.txt\r\n") << QStringLiteral("1 file");
        QTest::newRow("three files, case ignored")
            << QStringList{QStringLiteral("A-b.txt"), QStringLiteral("a-C.TXT"), QStringLiteral("A-a.txt")}
            << QByteArray("1 A-a.txt\r\n2 A-b.txt\r\n3 a-C.TXT\r\n") << QStringLiteral("3 files");
    }

    void listingMessage()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, list);
        QFETCH(QString, count);
        for (const QString &f : files)
            touch(f);
        const auto w = open();
        QCOMPARE(boxText(*w), list);
        QCOMPARE(w->lblMsg->text(), QStringLiteral(" ") + count + QStringLiteral(" (A-*.txt) in ") +
                                        QDir::toNativeSeparators(dir_.path()));
        // Files found by listing turn A blue; a sent file turns it red.
        QCOMPARE(textColor(w->lblA[0]), kBlue);
        QCOMPARE(textColor(w->lblA[1]), kBlack);
    }

    void lettersListTheirFiles()
    {
        m_.THIds = QStringList{QStringLiteral("czat"), QStringLiteral("klub")};
        m_.THLast = 1;
        // The second id is chosen, so letter C must list klub-*.html and pass over the czat page.
        m_.THIndex = 1;
        for (const char *f : {"A-1.txt", "B-2005-01-03_20_15_07.txt", "czat-2005-01-03.html", "klub-2005-01-03.html",
                              "klub-2005-01-04.html"})
            touch(QString::fromLatin1(f));
        const auto w = open();
        // The letters are hidden in the simple view and have to be shown before they can be
        // clicked.
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        // A press is enough: the letters act on the button going down, without a release.
        QTest::mousePress(w->lblA[2], Qt::LeftButton);
        QCOMPARE(boxText(*w), QByteArray("1 klub-2005-01-03.html\r\n2 klub-2005-01-04.html\r\n"));
        QVERIFY(w->lblMsg->text().startsWith(QStringLiteral(" 2 files (klub-*.html) in ")));
        QCOMPARE(textColor(w->lblA[0]), kBlack);
        QCOMPARE(textColor(w->lblA[2]), kBlue);
        QTest::mousePress(w->lblA[1], Qt::LeftButton);
        QCOMPARE(boxText(*w), QByteArray("1 B-2005-01-03_20_15_07.txt\r\n"));
        QVERIFY(w->lblMsg->text().startsWith(QStringLiteral(" 1 file (B-*.txt) in ")));
        QCOMPARE(textColor(w->lblA[1]), kBlue);
        QCOMPARE(textColor(w->lblA[2]), kBlack);
    }

    void blanksInNamesAreReplacedOnDisk()
    {
        // Each file has its own text, which tells later which one ended up under which name.
        touch(QStringLiteral("A-my  mail.txt"), "mine");
        touch(QStringLiteral("A-x y.txt"), "blank");
        touch(QStringLiteral("A-x_y.txt"), "underscore");
        const auto w = open();
        // A name that cannot lose its blanks would be read as another name: it is
        // passed over, and the log says so.
        QCOMPARE(boxText(*w), QByteArray("1 A-my__mail.txt\r\n2 A-x_y.txt\r\n"));
        // The same file as LogPath, which names it by its full path in the current directory.
        const QByteArray log = textfile::readAll(QStringLiteral("Zorvik.log"));
        // Each blank gets its own underscore: the two blanks of "A-my  mail.txt" become two
        // underscores, not one.
        QVERIFY(log.contains("\r\nRenamed A-my  mail.txt -> A-my__mail.txt\r\n"
                             "=! Passed over A-x y.txt (cannot be renamed to A-x_y.txt: File exists)\r\n"));
        QCOMPARE(textfile::readAll(QStringLiteral("A-my__mail.txt")), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(QStringLiteral("A-my  mail.txt")));
        // A name already taken is not overwritten.
        QCOMPARE(textfile::readAll(QStringLiteral("A-x y.txt")), QByteArray("blank"));
        QCOMPARE(textfile::readAll(QStringLiteral("A-x_y.txt")), QByteArray("underscore"));
        // Listing again shows the new names.
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        QTest::mousePress(w->lblA[0], Qt::LeftButton);
        QVERIFY(boxText(*w).startsWith("1 A-my__mail.txt\r\n"));
    }

    // The background belongs to the single letter: switching B back leaves C light cyan. A stays
    // light green, and the middle button changes nothing.
    void rightClicksSwitchTreatment()
    {
        const auto w = open();
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        const QByteArray before = boxText(*w);
        const QString message = w->lblMsg->text();
        QTest::mousePress(w->lblA[0], Qt::RightButton);
        QCOMPARE(backColor(w->lblA[0]), kLightGreen);
        QTest::mousePress(w->lblA[1], Qt::RightButton);
        QCOMPARE(backColor(w->lblA[1]), kLightCyan);
        QTest::mousePress(w->lblA[2], Qt::RightButton);
        QCOMPARE(backColor(w->lblA[2]), kLightCyan);
        QTest::mousePress(w->lblA[1], Qt::RightButton);
        QCOMPARE(backColor(w->lblA[1]), kLightGreen);
        QCOMPARE(backColor(w->lblA[2]), kLightCyan);
        QTest::mousePress(w->lblA[1], Qt::MiddleButton);
        QCOMPARE(backColor(w->lblA[1]), kLightGreen);
        // No listing by the right button.
        QCOMPARE(boxText(*w), before);
        QCOMPARE(w->lblMsg->text(), message);
        QCOMPARE(textColor(w->lblA[1]), kBlack);
    }

    // With one header id there is nothing to choose, so the combo box stays hidden even in the
    // advanced view.
    void advancedView_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("choice");
        QTest::newRow("one header id") << QStringList{QStringLiteral("czat")} << false;
        QTest::newRow("two header ids") << QStringList{QStringLiteral("czat"), QStringLiteral("klub")} << true;
    }

    void advancedView()
    {
        QFETCH(QStringList, ids);
        QFETCH(bool, choice);
        m_.THIds = ids;
        m_.THLast = static_cast<int>(ids.size()) - 1;
        const auto w = open();
        // The box is filled with the ids whether or not it will be shown.
        QCOMPARE(w->cmbMenu->count(), ids.size());
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        // The casts give the list a single element type, which the loop over braces needs.
        for (const QWidget *c : {static_cast<QWidget *>(w->lblA[0]), static_cast<QWidget *>(w->lblA[1]),
                                 static_cast<QWidget *>(w->lblA[2]), static_cast<QWidget *>(w->imgA[0]),
                                 static_cast<QWidget *>(w->imgA[1]), static_cast<QWidget *>(w->imgAdvancedOn)})
            QVERIFY(c->isVisible());
        QVERIFY(!w->imgAdvancedOff->isVisible());
        QCOMPARE(w->cmbMenu->isVisible(), choice);
        // The way back must hide the combo box in both rows, also where it had been shown.
        QTest::mouseClick(w->imgAdvancedOn, Qt::LeftButton);
        for (const QWidget *c : {static_cast<QWidget *>(w->lblA[0]), static_cast<QWidget *>(w->lblA[1]),
                                 static_cast<QWidget *>(w->lblA[2]), static_cast<QWidget *>(w->imgA[0]),
                                 static_cast<QWidget *>(w->imgA[1]), static_cast<QWidget *>(w->imgAdvancedOn),
                                 static_cast<QWidget *>(w->cmbMenu)})
            QVERIFY(!c->isVisible());
        QVERIFY(w->imgAdvancedOff->isVisible());
    }

    void headerChoiceIsProgramWide()
    {
        m_.THIds = QStringList{QStringLiteral("czat"), QStringLiteral("klub")};
        m_.THLast = 1;
        m_.THIndex = 1;
        templates::SetTHPath(m_);
        const auto w = open();
        QCOMPARE(w->cmbMenu->currentText(), QStringLiteral("klub"));
        QCOMPARE(w->PagePrefix, QStringLiteral("klub-"));
        // Filling a combo box makes its first entry current, which must not reach THIndex: the
        // choice made before the opening stays 1.
        QCOMPARE(m_.THIndex, 1);
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        w->cmbMenu->setFocus();
        // Up goes from row 1 to row 0. The window's page prefix, the index and the template path
        // in m_ have to change together, or a page would get the header of another id.
        QTest::keyClick(w->cmbMenu, Qt::Key_Up);
        QCOMPARE(w->PagePrefix, QStringLiteral("czat-"));
        QCOMPARE(m_.THIndex, 0);
        QCOMPARE(m_.THPath, m_.FilesDir + QStringLiteral("Zorvik_TH-czat.zvt"));
    }

    void helpBox_data()
    {
        QTest::addColumn<Platform::Answer>("answer");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("startable");
        QTest::newRow("no") << Platform::Answer::No << false << true;
        QTest::newRow("yes") << Platform::Answer::Yes << true << true;
        // Starting is still tried here, so the command is recorded as started, but it fails and a
        // second box follows.
        QTest::newRow("yes, help program missing") << Platform::Answer::Yes << true << false;
    }

    void helpBox()
    {
        QFETCH(Platform::Answer, answer);
        QFETCH(bool, starts);
        QFETCH(bool, startable);
        // Both the outcome of the start and the answer are set before the click, because the box
        // is answered while the click is being handled.
        platform_.startSucceeds = startable;
        platform_.answers.enqueue(answer);
        const auto w = open();
        QTest::mouseClick(w->imgHelp, Qt::LeftButton);
        QCOMPARE(platform_.messages.at(0).text, kHelpText);
        QCOMPARE(platform_.messages.at(0).icon, Platform::Icon::Question);
        QCOMPARE(platform_.messages.at(0).buttons, Platform::Buttons::YesNo);
        QCOMPARE(platform_.messages.at(0).defaultAnswer, Platform::Answer::No);
        QCOMPARE(platform_.started, starts ? QStringList{m_.HelpCommand} : QStringList{});
        if (starts && !startable) {
            QCOMPARE(platform_.messages.size(), 2);
            // Only the end is compared: the text before it describes the failure.
            QVERIFY(
                platform_.messages.at(1).text.endsWith(QStringLiteral("\r\nWhen loading help: \r\n") + m_.HelpCommand));
            QCOMPARE(platform_.messages.at(1).icon, Platform::Icon::Warning);
        } else {
            QCOMPARE(platform_.messages.size(), 1);
        }
    }

    void bearJoinsTheSentFile_data()
    {
        QTest::addColumn<bool>("keepPieces");
        QTest::newRow("B light green: pieces deleted") << false;
        QTest::newRow("B light cyan: pieces kept") << true;
    }

    // One click on the bear runs both stages: A-1.txt is cut into two pieces, and these are joined
    // into one page.
    void bearJoinsTheSentFile()
    {
        QFETCH(bool, keepPieces);
        writeTemplates();
        touch(QStringLiteral("A-1.txt"), kMails);
        m_.SentFile = QStringLiteral("A-1.txt");
        const auto w = open();
        // The treatment is switched in the advanced view and must still hold after the return to
        // the simple one.
        if (keepPieces) {
            QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
            QTest::mousePress(w->lblA[1], Qt::RightButton);
            QTest::mouseClick(w->imgAdvancedOn, Qt::LeftButton);
        }
        QTest::mouseClick(w->imgEasy, Qt::LeftButton);
        QVERIFY(platform_.messages.isEmpty());
        // Files read and files made at each stage: one mail file gave two pieces, and the two
        // pieces gave one page.
        QCOMPARE(w->lblMsg->text(), QStringLiteral("A: 1 -> 2, B: 2 -> 1"));
        QCOMPARE(boxText(*w), kJoinReport);
        QCOMPARE(textfile::readAll(QStringLiteral("czat-2005-01-03.html")), kPage);
        QCOMPARE(QFileInfo::exists(QStringLiteral("B-2005-01-03_20_15_07.txt")), keepPieces);
        QCOMPARE(QFileInfo::exists(QStringLiteral("B-2005-01-03_21_00_30.txt")), keepPieces);
        QCOMPARE(textColor(w->lblA[0]), kBlack);
        QCOMPARE(textColor(w->lblA[1]), kBlack);
        QCOMPARE(textColor(w->lblA[2]), kRed);
        QVERIFY(w->imgEasy->isVisible());
        w->close();
        // The page name reaches DocPath when the window closes, not when the page is made.
        QCOMPARE(m_.DocPath, QStringLiteral("czat-2005-01-03.html"));
    }

    void bearStopsWhenStageAStops()
    {
        writeTemplates();
        // The file exists and holds good mails, but its name does not begin with A-, so stage A
        // finds nothing to process. The bear must then leave stage B alone and the list as it was.
        touch(QStringLiteral("mail.txt"), kMails);
        m_.SentFile = QStringLiteral("mail.txt");
        const auto w = open();
        QTest::mouseClick(w->imgEasy, Qt::LeftButton);
        QCOMPARE(w->lblMsg->text(), QStringLiteral("No files to process"));
        QCOMPARE(boxText(*w), QByteArray("1 mail.txt"));
        QCOMPARE(textColor(w->lblA[0]), kRed);
        QVERIFY(w->imgEasy->isVisible());
        w->close();
        QVERIFY(m_.DocPath.isEmpty());
    }

    void bearAfterStageBFailure()
    {
        writeTemplates();
        touch(QStringLiteral("A-1.txt"), kMails);
        // A folder takes the name the page will get, so the page cannot be written. The name has
        // the time in it because letter C is switched to light cyan below.
        QVERIFY(QDir().mkpath(QStringLiteral("czat-2005-01-03_20_15_07.html")));
        const auto w = open();
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        QTest::mousePress(w->lblA[2], Qt::RightButton);
        QTest::mouseClick(w->imgEasy, Qt::LeftButton);
        QCOMPARE(platform_.messages.size(), 1);
        QVERIFY(platform_.messages.at(0).text.contains(QStringLiteral("B -> C: B-2005-01-03_20_15_07.txt")));
        // Stage B to C leaves the list and the letters as they were.
        // Stage B's part says it stopped, not stage A's counts again.
        QCOMPARE(w->lblMsg->text(), QStringLiteral("A: 1 -> 2, B: stopped"));
        QVERIFY(boxText(*w).startsWith("= A-1.txt -> 2\r\n"));
        QCOMPARE(textColor(w->lblA[1]), kRed);
        QCOMPARE(textColor(w->lblA[2]), kBlack);
        // B is light green, which deletes pieces, but that must wait for a finished page;
        // otherwise the failure would lose the text.
        QVERIFY(QFileInfo::exists(QStringLiteral("B-2005-01-03_20_15_07.txt")));
        QVERIFY(w->imgEasy->isVisible());
    }

    // Each arrow runs a single stage, and the second goes on from the list the first one left. The
    // message then has the plain counts, without the A: and B: of the bear.
    void arrowsRunOneStageEach()
    {
        writeTemplates();
        touch(QStringLiteral("A-1.txt"), kMails);
        const auto w = open();
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        QTest::mousePress(w->lblA[2], Qt::RightButton);
        QTest::mouseClick(w->imgA[0], Qt::LeftButton);
        QCOMPARE(w->lblMsg->text(), QStringLiteral("1 -> 2"));
        // Each piece line gives the number of utterances in the piece and the first of them: 2,
        // starting with "anna: hello".
        QVERIFY(boxText(*w).startsWith("= A-1.txt -> 2\r\n1 B-2005-01-03_20_15_07.txt  2  anna: hello<br>\r\n"));
        QCOMPARE(textColor(w->lblA[0]), kBlack);
        QCOMPARE(textColor(w->lblA[1]), kRed);
        // This would be the page's name, so its absence shows that the first arrow stopped before
        // the join.
        QVERIFY(!QFileInfo::exists(QStringLiteral("czat-2005-01-03_20_15_07.html")));
        QTest::mouseClick(w->imgA[1], Qt::LeftButton);
        QCOMPARE(w->lblMsg->text(), QStringLiteral("2 -> 1"));
        QCOMPARE(textColor(w->lblA[1]), kBlack);
        QCOMPARE(textColor(w->lblA[2]), kRed);
        // Letter C light cyan: the page is named by the day and time of its first piece.
        QCOMPARE(textfile::readAll(QStringLiteral("czat-2005-01-03_20_15_07.html")), kPage);
        QVERIFY(w->imgA[0]->isVisible());
        QVERIFY(w->imgA[1]->isVisible());
    }

    // While another run holds the data directory, no click starts a stage: a
    // message names the other process. The window's own runs let go of the lock.
    void anotherRunHoldsTheDataDirectory_data()
    {
        // -1 stands for the bear; other values are the index into imgA.
        QTest::addColumn<int>("button");
        QTest::newRow("bear") << -1;
        QTest::newRow("arrow A to B") << 0;
        QTest::newRow("arrow B to C") << 1;
    }
    void anotherRunHoldsTheDataDirectory()
    {
        QFETCH(int, button);
        writeTemplates();
        touch(QStringLiteral("A-1.txt"), kMails);
        const auto w = open();
        const QByteArray listed = boxText(*w);
        const QString message = w->lblMsg->text();
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        auto *clicked = button < 0 ? w->imgEasy : w->imgA[button];
        {
            // Holds the lock until the end of this block, as another run would. The click in
            // between has to be refused, and the one after the block finds the lock free.
            joining::DataLock other;
            QVERIFY(other.tryLock());
            QTest::mouseClick(clicked, Qt::LeftButton);
        }
        QCOMPARE(platform_.messages.size(), 1);
        // The lock was taken by the test itself, so the process named as the other one is this
        // very process.
        QCOMPARE(platform_.messages[0].text, QStringLiteral("Another joining run is working in this data directory: "
                                                            "process ") +
                                                 QString::number(QCoreApplication::applicationPid()) +
                                                 QStringLiteral(" (") + QCoreApplication::applicationName() +
                                                 QStringLiteral(") on ") + QSysInfo::machineHostName() +
                                                 QStringLiteral(".\r\nTry again when it has ended."));
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Warning);
        QCOMPARE(boxText(*w), listed);
        QCOMPARE(w->lblMsg->text(), message);
        // No piece was written, so stage A did not even start.
        QVERIFY(QDir::current().entryList({QStringLiteral("B-*")}).isEmpty());
        QVERIFY(clicked->isVisible());

        // Once the other run has ended, the click runs, and lets go of the lock.
        QTest::mouseClick(clicked, Qt::LeftButton);
        QCOMPARE(platform_.messages.size(), 1);
        QVERIFY(w->lblMsg->text() != message);
        // The lock file must be gone after a run, or the next click would be refused.
        QVERIFY(!QFileInfo::exists(QLatin1String(joining::kLockFileName)));
    }

    void missingListedFileIsSelected()
    {
        writeTemplates();
        const auto w = open();
        // Replaces the list after the window has opened. The stage reads its files from this text:
        // it passes over the line with = and the empty one, takes the name after the number and
        // ignores the rest of the line.
        w->txtA->setPlainText(QStringLiteral("= a note\n\n1 A-none.txt  and more"));
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        QTest::mouseClick(w->imgA[0], Qt::LeftButton);
        QCOMPARE(w->lblMsg->text(), QStringLiteral("No such file A-none.txt"));
        QCOMPARE(w->txtA->textCursor().selectedText(), QStringLiteral("A-none.txt"));
        QCOMPARE(textColor(w->lblA[1]), kBlack);
    }

    // The position of the name must be counted in the characters of the text box, not in a
    // converted copy. The letter beyond 16 bits takes two positions in a QString; counted as one,
    // the selection would start a place early and give " A-none.tx".
    void missingFileSelectedAfterLettersOutsideTheCodePage_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("letters") << QStringLiteral("= \u4e2d\u6587 \u00f1 note\n");
        QTest::newRow("a letter beyond 16 bits") << QStringLiteral("= \U0001F600\n");
        QTest::newRow("on the line itself") << QStringLiteral("= ok\n\u00f1\n");
    }
    void missingFileSelectedAfterLettersOutsideTheCodePage()
    {
        QFETCH(QString, before);
        writeTemplates();
        const auto w = open();
        w->txtA->setPlainText(before + QStringLiteral("1 A-none.txt \u00f1"));
        QTest::mouseClick(w->imgAdvancedOff, Qt::LeftButton);
        QTest::mouseClick(w->imgA[0], Qt::LeftButton);
        QCOMPARE(w->lblMsg->text(), QStringLiteral("No such file A-none.txt"));
        QCOMPARE(w->txtA->textCursor().selectedText(), QStringLiteral("A-none.txt"));
    }

    // Stage A's steps show their results before the box that speaks of them.
    void windowShowsTheResultBeforeTheBox_data()
    {
        // mailHeader and mails are the files the run meets; box is the start of the message to
        // wait for; message and report are what the window must show by then.
        QTest::addColumn<QByteArray>("mailHeader");
        QTest::addColumn<QByteArray>("mails");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("no output B files") << kMailHeader << QByteArray("no mail here\r\n")
                                           << QStringLiteral("No output B files, Problem with Header File?")
                                           << QStringLiteral("1 -> 0") << QByteArray("= A-1.txt -> 0\r\n\r\n");
        QTest::newRow("mail header problem")
            << QByteArray("\r\n") << kMails << QStringLiteral("Mail Header File Problem")
            << QStringLiteral("Mail Header File Problem") << QByteArray("1 A-1.txt");
    }
    void windowShowsTheResultBeforeTheBox()
    {
        QFETCH(QByteArray, mailHeader);
        QFETCH(QByteArray, mails);
        QFETCH(QString, box);
        QFETCH(QString, message);
        QFETCH(QByteArray, report);
        writeTemplates();
        touch(m_.MHPath, mailHeader);
        touch(QStringLiteral("A-1.txt"), mails);
        m_.SentFile = QStringLiteral("A-1.txt");
        const auto w = open();
        // With a bad mail header, stage A stops before it has a report: the box keeps its list and
        // letter A stays red. In the other row the report starts with "= " and B is red, although
        // no piece was made.
        const bool stageAReported = report.startsWith("= ");
        int seen = 0;
        // Called while the message box is up, so the checks see the window as the user would
        // behind the box, and not as it is after the click.
        platform_.onMessage = [&](const FakePlatform::Shown &shown) {
            if (!shown.text.startsWith(box))
                return;
            ++seen;
            QCOMPARE(w->lblMsg->text(), message);
            QCOMPARE(boxText(*w), report);
            QCOMPARE(textColor(w->lblA[0]), stageAReported ? kBlack : kRed);
            QCOMPARE(textColor(w->lblA[1]), stageAReported ? kRed : kBlack);
        };
        QTest::mouseClick(w->imgEasy, Qt::LeftButton);
        // Without this count the test would pass even if the expected box never came, as the
        // checks above would not have run.
        QCOMPARE(seen, 1);
        QCOMPARE(w->lblMsg->text(), message);
    }

    // A stage that stops halfway still has to show what it did. The first piece is written and
    // reported, so the count is 1 -> 1, and B turns red because there is a piece to go on with.
    void stopInStageAShowsThePartialReport()
    {
        writeTemplates();
        touch(QStringLiteral("A-1.txt"), kMails);
        // The second piece cannot be created: its name is taken by a folder.
        QVERIFY(QDir().mkdir(QStringLiteral("B-2005-01-03_21_00_30.txt")));
        const auto w = open();
        const QByteArray report = "= A-1.txt -> 1\r\n1 B-2005-01-03_20_15_07.txt  2  anna: hello<br>\r\n\r\n";
        bool checked = false;
        platform_.onMessage = [&](const FakePlatform::Shown &) {
            QCOMPARE(w->lblMsg->text(), QStringLiteral("1 -> 1"));
            QCOMPARE(boxText(*w), report);
            checked = true;
        };
        QTest::mouseClick(w->imgEasy, Qt::LeftButton);
        QVERIFY(checked);
        QCOMPARE(platform_.messages.size(), 1);
        QVERIFY(platform_.messages[0].text.contains(QStringLiteral("A -> B: A-1.txt")));
        QCOMPARE(w->lblMsg->text(), QStringLiteral("1 -> 1"));
        QCOMPARE(boxText(*w), report);
        QCOMPARE(textColor(w->lblA[0]), kBlack);
        QCOMPARE(textColor(w->lblA[1]), kRed);
        QCOMPARE(textColor(w->lblA[2]), kBlack);
        QVERIFY(!QFileInfo::exists(QStringLiteral("czat-2005-01-03.html"))); // stage B did not run
    }

    void escapeKeepsTheWindowAndItsList()
    {
        const auto w = open();
        // The list can be edited by hand. Escape is sent to the box and then to the window, since
        // either could act on it; the typed line would be lost if the window closed or the box
        // were emptied.
        w->txtA->setFocus();
        QTest::keyClicks(w->txtA, QStringLiteral("1 A-typed.txt"));
        QTest::keyClick(w->txtA, Qt::Key_Escape);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(w->isVisible());
        QVERIFY(boxText(*w).endsWith("1 A-typed.txt"));
    }

    void lastPageHandedOverAcrossOpenings()
    {
        writeTemplates();
        touch(QStringLiteral("A-1.txt"), kMails);
        // No run yet: nothing to hand over.
        platform_.modalHandlers.enqueue([](QWidget &) {});
        m_.DocPath = QStringLiteral("old.html");
        // A window in which nothing was run clears the old name: with no page in state_, old.html
        // must not pass for its result.
        CreatePFromFile(m_, platform_, state_);
        QVERIFY(m_.DocPath.isEmpty());
        // CreatePFromFile() opens the window modally, so the click has to be queued before the
        // call.
        platform_.modalHandlers.enqueue(
            [](QWidget &w) { QTest::mouseClick(static_cast<frmGetMail &>(w).imgEasy, Qt::LeftButton); });
        CreatePFromFile(m_, platform_, state_);
        QCOMPARE(m_.DocPath, QStringLiteral("czat-2005-01-03.html"));
        // A later opening without a run hands the same page back.
        m_.DocPath = QStringLiteral("edited.html");
        platform_.modalHandlers.enqueue([](QWidget &) {});
        // The window is a new one, so the name can come only from state_, which the second opening
        // filled. It replaces edited.html.
        CreatePFromFile(m_, platform_, state_);
        QCOMPARE(m_.DocPath, QStringLiteral("czat-2005-01-03.html"));
        QCOMPARE(platform_.modalWindows.size(), 3);
    }

    void resizeFollowsTheWindow()
    {
        const auto w = open();
        w->resize(900, 500);
        QCOMPARE(w->lblMsg->width(), 900);
        QCOMPARE(w->txtA->width(), 900);
        // The text box fills the rest of the window: its lower edge is at the window's height.
        QCOMPARE(w->txtA->y() + w->txtA->height(), 500);
        // Too small for the text box: it keeps its size.
        w->resize(300, w->txtA->y() - 10);
        QCOMPARE(w->lblMsg->width(), 300);
        QCOMPARE(w->txtA->width(), 300);
        QCOMPARE(w->txtA->y() + w->txtA->height(), 500);
    }

    void messageAndListAreAccessible()
    {
        const auto w = open();
        QAccessibleInterface *msg = QAccessible::queryAccessibleInterface(w->lblMsg);
        QVERIFY(msg);
        // The message line is read out by its current text, so a new message has to become the new
        // name too.
        QCOMPARE(msg->text(QAccessible::Name), w->lblMsg->text());
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w->txtA);
        QVERIFY(list && list->textInterface());
        QAccessibleInterface *bear = QAccessible::queryAccessibleInterface(w->imgEasy);
        QCOMPARE(bear->text(QAccessible::Name), QStringLiteral("Join all"));
        // The bear is a picture but must present itself as a button, so that a screen reader
        // offers to press it.
        QCOMPARE(bear->role(), QAccessible::Button);
        QCOMPARE(QAccessible::queryAccessibleInterface(w->lblA[1])->text(QAccessible::Name), QStringLiteral("B"));
    }
};

// Makes main() and the application object, and runs the slots on one TestGetMail object, which is
// why init() has to reset the members. The included moc file holds the code for the Q_OBJECT class
// above.
QTEST_MAIN(TestGetMail)
#include "tst_getmail.moc"
