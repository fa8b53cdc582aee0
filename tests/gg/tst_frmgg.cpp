/*
 * Drives the two GG conversion commands from start to finish without a user. A case prepares the
 * input file or the clipboard, queues handlers that act inside the modal windows, runs the command
 * and compares the page written. A whole page is the header, one line per converted message, and
 * the trailer. The handlers run during the command, so what they check is the state halfway
 * through. Module1, the current directory and the clipboard are shared by the cases and set up
 * again in init.
 */
#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "common/WidgetText.h"
#include "editor/frmFile.h"
#include "gg/CreateG.h"
#include "gg/frmGG.h"
#include "support/FakePlatform.h"

#include "support/TestFolders.h"
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <QtTest>

class TestFrmGG : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    Module1 m_;
    FakePlatform platform_;
    // Holds DocPath as it was at each run of the load callback, so its size counts how often the
    // page was loaded.
    QStringList loads_;

    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // The cast is unchecked: use it just in handlers queued for the main window, not for the
    // chooser.
    static frmGG &window(QWidget &w) { return static_cast<frmGG &>(w); }
    static QByteArray listOf(QWidget &w) { return widgettext::fromWidget(window(w).txtN->toPlainText()); }

    void createG()
    {
        CreateG(m_, platform_, nullptr, [this] { loads_.append(m_.DocPath); });
    }
    void createGC()
    {
        CreateGC(m_, platform_, nullptr, [this] { loads_.append(m_.DocPath); });
    }

    // The chooser, shown from the file label, answers with this name.
    void chooserAnswers(const QString &name)
    {
        // Queue this right before the click on the file label, from inside the main window's
        // handler. The chooser opens as a second modal window and takes the next handler in the
        // queue. The handler fills in the name and presses no button.
        platform_.modalHandlers.enqueue([name](QWidget &w) {
            auto &chooser = static_cast<frmFile &>(w);
            QCOMPARE(chooser.pattern(), QStringLiteral("*.txt"));
            chooser.txtA->setText(name);
        });
    }

    // A report's lines after the error's own description.
    static QStringList reportLines(const FakePlatform::Shown &shown)
    {
        // The first line is the system's own wording of the error, which differs between systems,
        // so it is left out of the comparisons.
        return shown.text.split(QStringLiteral("\r\n")).mid(1);
    }
    static QStringList createGReport(const char *input)
    {
        return {QStringLiteral("When creating G: "), QString::fromLatin1(input), QStringLiteral("page.html")};
    }
    // Set 0 is a black name with blue text, set 1 a red name with magenta text. The text is passed
    // with the blank that follows the colon, as in " hej".
    static QByteArray pageLine(int set, const QByteArray &alias, const QByteArray &text)
    {
        const QByteArray before = set == 0 ? "<font color=#000000><b>" : "<font color=#ff0000><b>";
        const QByteArray between = set == 0 ? "</b></font>:<font color=#0000ff>" : "</b></font>:<font color=#ff00ff>";
        return before + alias + between + text + "</font><br>\r\n";
    }

    static const QByteArray kHeader;
    static const QByteArray kTrailer;
    static const QByteArray kFourLines;

private Q_SLOTS:
    void init()
    {
        // Comes first, as the bare names used from here on, such as gg.txt and page.html, are
        // resolved in the current directory.
        testfolders::emptyAndEnter(dir_.path());
        m_ = Module1{};
        m_.LogPath = QStringLiteral("Zorvik.log");
        m_.GGPath = QStringLiteral("gg.txt");
        m_.DocPath = QStringLiteral("page.html");
        m_.GHPath = path("Zorvik_GH.zvt");
        m_.GTPath = path("Zorvik_GT.zvt");
        // The header template carries a date pattern, which the command replaces: kHeader expects
        // 2005-01-03 in its place.
        textfile::replaceFile(m_.GHPath, "<html><p>GG yyyy-mm-dd</p>\r\n");
        textfile::replaceFile(m_.GTPath, "</html>\r\n");
        platform_ = FakePlatform{};
        loads_.clear();
        // The clipboard belongs to the whole process, so text from one case would reach the next.
        QGuiApplication::clipboard()->clear();
    }

    // Each row is a folder of sample data with the input gg.txt, the expected list.txt and
    // page.txt, and optionally names.txt.
    void conversionThroughTheWindow_data() { testfolders::addFolderRows(QStringLiteral(ZORVIK_TEST_DATA)); }
    void conversionThroughTheWindow()
    {
        QFETCH(QString, folder);
        // QFile::copy refuses to replace an existing file, so this depends on init having left no
        // gg.txt behind.
        QVERIFY(QFile::copy(folder + QStringLiteral("/gg.txt"), QStringLiteral("gg.txt")));
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("Convert from GG"));
            QCOMPARE(window(w).lblFile->text(), QStringLiteral("gg.txt"));
            // The header is on disk before the window shows. The converted lines are added on OK,
            // and the trailer once the window has closed.
            QCOMPARE(textfile::readAll(m_.DocPath), kHeader);
            QCOMPARE(listOf(w), textfile::readAll(folder + QStringLiteral("/list.txt")));
            const QString edited = folder + QStringLiteral("/names.txt");
            // Where a folder has names.txt, it stands for the list after the user's edits and
            // replaces the one the window offered.
            if (QFileInfo::exists(edited))
                window(w).txtN->setPlainText(widgettext::toWidget(textfile::readAll(edited)));
            QTest::mouseClick(window(w).cmdOK, Qt::LeftButton);
            QVERIFY(!w.isVisible());
        });
        createG();
        // An empty queue proves that the window was shown. Without this, a handler that did not
        // run would skip its checks unnoticed.
        QVERIFY(platform_.modalHandlers.isEmpty());
        QVERIFY(platform_.messages.isEmpty());
        const QByteArray lines = textfile::readAll(folder + QStringLiteral("/page.txt"));
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + lines + kTrailer);
        QCOMPARE(loads_, QStringList{QStringLiteral("page.html")});
    }

    void aliasTypedIntoTheList()
    {
        textfile::replaceFile(QStringLiteral("gg.txt"), kFourLines);
        platform_.modalHandlers.enqueue([](QWidget &w) {
            QPlainTextEdit *list = window(w).txtN;
            list->setFocus();
            // The cursor goes to the end of the first line, so typing turns "X" into "X   Ann
            // Smith". The first word is still matched with the input, and the rest, without its
            // leading blanks, becomes the name on the page.
            list->moveCursor(QTextCursor::Start);
            list->moveCursor(QTextCursor::EndOfLine);
            QTest::keyClicks(list, QStringLiteral("   Ann Smith"));
            QTest::mouseClick(window(w).cmdOK, Qt::LeftButton);
        });
        createG();
        QVERIFY(textfile::readAll(m_.DocPath).contains(pageLine(0, "Ann Smith", " hej")));
    }

    void nothingConverted_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("clickOK");
        QTest::newRow("empty list") << QString() << true;
        QTest::newRow("list of blanks") << QStringLiteral("     ") << true;
        // Closing the window without OK converts nothing even though the list is filled.
        QTest::newRow("window closed without OK") << QStringLiteral("X\nY\n") << false;
    }
    void nothingConverted()
    {
        QFETCH(QString, list);
        QFETCH(bool, clickOK);
        textfile::replaceFile(QStringLiteral("gg.txt"), kFourLines);
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            window(w).txtN->setPlainText(list);
            if (clickOK)
                QTest::mouseClick(window(w).cmdOK, Qt::LeftButton);
        });
        createG();
        // The page is finished and loaded all the same, with nothing between header and trailer.
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + kTrailer);
        QCOMPARE(loads_.size(), 1);
    }

    void missingInputGivesEmptyList()
    {
        // No gg.txt exists here. That is no error: the window opens with an empty list, and the
        // handler returns without OK.
        platform_.modalHandlers.enqueue([](QWidget &w) { QCOMPARE(window(w).txtN->toPlainText(), QString()); });
        createG();
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + kTrailer);
        QVERIFY(platform_.messages.isEmpty());
    }

    void fileLabelChoosesTheInput()
    {
        textfile::replaceFile(QStringLiteral("gg.txt"), kFourLines);
        textfile::replaceFile(QStringLiteral("other.txt"), "Ola 1\r\ntak\r\n");
        platform_.modalHandlers.enqueue([this](QWidget &w) {
            frmGG &gg = window(w);
            gg.txtN->setPlainText(QStringLiteral("X Xavier\nY\n"));
            // The same file keeps the edits; so does an empty answer.
            chooserAnswers(QStringLiteral("  gg.txt "));
            // The answer has blanks around it, and ChosenFile shows them cut off. Since the name
            // equals the current one, the list is not read again and the edit "Xavier" survives.
            QTest::mouseClick(gg.lblFile, Qt::LeftButton);
            QCOMPARE(m_.ChosenFile, QStringLiteral("gg.txt"));
            QCOMPARE(gg.txtN->toPlainText(), QStringLiteral("X Xavier\nY\n"));
            chooserAnswers(QString());
            QTest::mouseClick(gg.lblFile, Qt::LeftButton);
            QCOMPARE(m_.GGPath, QStringLiteral("gg.txt"));
            QCOMPARE(gg.txtN->toPlainText(), QStringLiteral("X Xavier\nY\n"));
            // Another file replaces the list.
            chooserAnswers(QStringLiteral("other.txt"));
            QTest::mouseClick(gg.lblFile, Qt::LeftButton);
            // Choosing a different file updates the path, the label, its accessible name and the
            // list together. The edits made for gg.txt are gone.
            QCOMPARE(m_.GGPath, QStringLiteral("other.txt"));
            QCOMPARE(gg.lblFile->text(), QStringLiteral("other.txt"));
            QVERIFY(gg.lblFile->accessibleName().contains(QStringLiteral("other.txt")));
            // Of the heading line "Ola 1" just the first word enters the list.
            QCOMPARE(gg.txtN->toPlainText(), QStringLiteral("Ola\n"));
            QTest::mouseClick(gg.cmdOK, Qt::LeftButton);
        });
        createG();
        // The main window and the three choosers opened from it.
        QCOMPARE(platform_.modalWindows.size(), 4);
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + pageLine(0, "Ola", " tak") + kTrailer);
        QCOMPARE(m_.GGPath, QStringLiteral("other.txt")); // kept for the next command
    }

    void clipboardCommand()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("X 1\nhej\nY 2\nok"));
        // A file chosen earlier must not receive the clipboard text. The command writes to gg.txt
        // and has already switched GGPath to it when the window shows.
        m_.GGPath = QStringLiteral("chosen.txt");
        platform_.modalHandlers.enqueue([this](QWidget &w) {
            QCOMPARE(m_.GGPath, QStringLiteral("gg.txt"));
            QCOMPARE(window(w).txtN->toPlainText(), QStringLiteral("X\nY\n"));
            QTest::mouseClick(window(w).cmdOK, Qt::LeftButton);
        });
        createGC();
        QVERIFY(platform_.messages.isEmpty());
        // The bare line feeds of the clipboard become CR LF pairs, and the last line, which had no
        // ending, gets one.
        QCOMPARE(textfile::readAll(QStringLiteral("gg.txt")), QByteArray("X 1\r\nhej\r\nY 2\r\nok\r\n"));
        const QByteArray lines = pageLine(0, "X", " hej") + pageLine(1, "Y", " ok");
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + lines + kTrailer);
        QCOMPARE(loads_.size(), 1);
    }

    void clipboardOverwriteQuestions_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("ggWritten");
        QTest::newRow("no to gg.txt") << QList<int>{int(Platform::Answer::No)} << 1 << false;
        // gg.txt is settled before the page is asked about, so a No to the second question leaves
        // the new gg.txt and the changed GGPath in place while the old page is kept.
        QTest::newRow("yes then no to the page")
            << QList<int>{int(Platform::Answer::Yes), int(Platform::Answer::No)} << 2 << true;
    }
    void clipboardOverwriteQuestions()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, ggWritten);
        textfile::replaceFile(QStringLiteral("gg.txt"), "old\r\n");
        textfile::replaceFile(m_.DocPath, "old page\r\n");
        m_.GGPath = QStringLiteral("chosen.txt");
        // Two Polish letters given as Windows-1250 bytes: they pass through the clipboard as
        // Unicode and must come back in gg.txt as the same two bytes, with a line ending added.
        QGuiApplication::clipboard()->setText(cp1250::toUnicode("Ola 1\r\ncze\x9c\xe6"));
        for (int a : answers)
            platform_.answers.enqueue(Platform::Answer(a));
        createGC();
        QCOMPARE(platform_.messages.size(), questions);
        QCOMPARE(platform_.messages[0].text, QStringLiteral("File: gg.txt\nalready exists.\nOverwrite?"));
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Question);
        QCOMPARE(platform_.messages[0].buttons, Platform::Buttons::YesNo);
        if (questions == 2)
            QCOMPARE(platform_.messages[1].text, QStringLiteral("File: page.html\nalready exists.\nOverwrite?"));
        QCOMPARE(textfile::readAll(QStringLiteral("gg.txt")),
                 ggWritten ? QByteArray("Ola 1\r\ncze\x9c\xe6\r\n") : QByteArray("old\r\n"));
        QCOMPARE(m_.GGPath, ggWritten ? QStringLiteral("gg.txt") : QStringLiteral("chosen.txt"));
        QCOMPARE(textfile::readAll(m_.DocPath), QByteArray("old page\r\n"));
        // A No to either question ends the command before the window opens, and nothing is loaded.
        QVERIFY(platform_.modalWindows.isEmpty());
        QVERIFY(loads_.isEmpty());
    }

    void clipboardWithoutText_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("nothing") << QString();
        // Blanks alone count as no text, so they create neither file.
        QTest::newRow("blanks only") << QStringLiteral("   ");
    }
    void clipboardWithoutText()
    {
        QFETCH(QString, clipboard);
        QGuiApplication::clipboard()->setText(clipboard);
        createGC();
        QCOMPARE(platform_.messages.size(), 1);
        QCOMPARE(platform_.messages[0].text, QStringLiteral("No text in Clipboard"));
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Question);
        QCOMPARE(platform_.messages[0].buttons, Platform::Buttons::Ok);
        // The clipboard is tested before any file is touched.
        QVERIFY(!QFileInfo::exists(QStringLiteral("gg.txt")));
        QVERIFY(!QFileInfo::exists(m_.DocPath));
    }

    void clipboardFileNotWritable()
    {
        // A directory called gg.txt passes for an existing file, so the overwrite question comes
        // first, and the write fails after it.
        QVERIFY(QDir().mkdir(QStringLiteral("gg.txt")));
        QGuiApplication::clipboard()->setText(QStringLiteral("X 1\nhej"));
        createGC(); // the overwrite question is answered Yes
        QCOMPARE(platform_.messages.size(), 2);
        // This report names the step and the page, without the input line that the CreateG report
        // has.
        QCOMPARE(reportLines(platform_.messages[1]),
                 (QStringList{QStringLiteral("When creating GC: "), QStringLiteral("page.html")}));
        QCOMPARE(platform_.messages[1].icon, Platform::Icon::Warning);
        QVERIFY(platform_.modalWindows.isEmpty());
        QVERIFY(!QFileInfo::exists(m_.DocPath));
    }

    void pageNotWritableEndsTheCommand()
    {
        // The directory blocks the page itself. The header cannot be written, so the command stops
        // before showing its window and does not load anything.
        QVERIFY(QDir().mkdir(QStringLiteral("page.html")));
        createG();
        QCOMPARE(platform_.messages.size(), 2); // the overwrite question, then the report
        QCOMPARE(reportLines(platform_.messages[1]), createGReport("gg.txt"));
        QVERIFY(platform_.modalWindows.isEmpty());
        QVERIFY(loads_.isEmpty());
        // The same report goes to the log, closed by the !!! line.
        QVERIFY(textfile::readAll(m_.LogPath).contains("When creating G: \r\ngg.txt\r\npage.html\r\n!!!\r\n"));
    }

    void directoryAsInputCountsAsMissing()
    {
        // Once as it is met, and again: the page is never left without its trailer.
        QVERIFY(QDir().mkdir(QStringLiteral("gg.txt")));
        for (int run = 1; run <= 2; ++run) {
            platform_.modalHandlers.enqueue([](QWidget &w) {
                QCOMPARE(window(w).txtN->toPlainText(), QString());
                QTest::mouseClick(window(w).cmdOK, Qt::LeftButton);
            });
            createG();
            // No message in the first run. In the second the page exists already, which adds one
            // question, but the directory in the input's place is still not reported.
            QCOMPARE(platform_.messages.size(), run - 1); // the second run asks to overwrite the page only
            QCOMPARE(platform_.modalWindows.size(), run);
            QCOMPARE(textfile::readAll(m_.DocPath), kHeader + kTrailer);
            QCOMPARE(loads_.size(), run);
            platform_.answers.enqueue(Platform::Answer::Yes); // overwrite the page next time
        }
    }

    void inputVanishedBeforeOK()
    {
        textfile::replaceFile(QStringLiteral("gg.txt"), kFourLines);
        bool closed = false;
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            // The list was filled from gg.txt when the window opened, but OK reads the file again,
            // so removing it in between makes the conversion fail.
            QVERIFY(QFile::remove(QStringLiteral("gg.txt")));
            QTest::mouseClick(window(w).cmdOK, Qt::LeftButton);
            // Noted inside the handler, as the window must close on OK in spite of the failure.
            closed = !w.isVisible();
        });
        createG();
        QVERIFY(closed);
        QCOMPARE(platform_.messages.size(), 1);
        QCOMPARE(reportLines(platform_.messages[0]), createGReport("gg.txt"));
        // The command goes on: the page gets its trailer and is loaded.
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + kTrailer);
        QCOMPARE(loads_.size(), 1);
    }

    void chosenDirectoryCountsAsMissing()
    {
        QVERIFY(QDir().mkdir(QStringLiteral("dir.txt")));
        textfile::replaceFile(QStringLiteral("gg.txt"), kFourLines);
        platform_.modalHandlers.enqueue([this](QWidget &w) {
            // Unlike a file that vanishes before OK, a directory picked in the chooser gives an
            // empty list without a report, and the window stays open.
            chooserAnswers(QStringLiteral("dir.txt"));
            QTest::mouseClick(window(w).lblFile, Qt::LeftButton);
            QCOMPARE(window(w).lblFile->text(), QStringLiteral("dir.txt"));
            QCOMPARE(window(w).txtN->toPlainText(), QString());
            QVERIFY(w.isVisible());
            QTest::mouseClick(window(w).cmdOK, Qt::LeftButton);
        });
        createG();
        QVERIFY(platform_.messages.isEmpty());
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + kTrailer);
        // The next command starts on the same name and meets no failure either.
        platform_.answers.enqueue(Platform::Answer::Yes);
        // GGPath still names dir.txt. No handler is queued this time, so this run passes without a
        // click on OK.
        createG();
        QCOMPARE(platform_.messages.size(), 1); // the overwrite question only
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + kTrailer);
        QCOMPARE(loads_.size(), 2);
    }

    void escapeKeepsTheEditedNames()
    {
        textfile::replaceFile(QStringLiteral("gg.txt"), kFourLines);
        platform_.modalHandlers.enqueue([](QWidget &w) {
            frmGG &gg = window(w);
            gg.txtN->setPlainText(QStringLiteral("X Xavier\nY\n"));
            gg.txtN->setFocus();
            // Escape goes once to the list and once to the window itself. Neither may close the
            // window or bring back the old names.
            QTest::keyClick(gg.txtN, Qt::Key_Escape);
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(w.isVisible());
            QTest::mouseClick(gg.cmdOK, Qt::LeftButton);
        });
        createG();
        // "X Xavier" renames X, while a line with the single word "Y" keeps that word as the name.
        QCOMPARE(textfile::readAll(m_.DocPath),
                 kHeader + pageLine(0, "Xavier", " hej") + pageLine(1, "Y", " czesc") + kTrailer);
    }

    void okButtonIsPlainLightGreen()
    {
        frmGG w(m_, platform_);
        // The window is built here without a command, so the test has to call FormLoad itself.
        w.FormLoad();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage face = w.cmdOK->grab().toImage();
        const QColor green(0xC0, 0xFF, 0xC0);
        // Near the top and near the bottom of the face, clear of the border and the caption.
        const int h = face.height() / int(face.devicePixelRatio());
        // Three heights are sampled so that a face shaded from top to bottom fails at one of them.
        for (const QPoint at : {QPoint(5, 4), QPoint(5, h / 2), QPoint(5, h - 5)})
            QCOMPARE(face.pixelColor(at * face.devicePixelRatio()), green);
    }

    void layoutAndAccessibility()
    {
        m_.GGPath = QStringLiteral("gg.txt");
        frmGG w(m_, platform_);
        w.FormLoad();
        w.resize(400, 300);
        w.show();
        // The button ends at the right edge, the label and the list share the width left of it,
        // and the list fills the height below the label.
        QCOMPARE(w.cmdOK->x() + w.cmdOK->width(), 400);
        QCOMPARE(w.lblFile->width(), w.cmdOK->x());
        QCOMPARE(w.txtN->width(), w.cmdOK->x());
        QCOMPARE(w.txtN->y(), w.lblFile->height());
        QCOMPARE(w.txtN->y() + w.txtN->height(), 300);
        QVERIFY(w.lblFile->accessibleName().contains(QStringLiteral("gg.txt")));
        QVERIFY(!w.txtN->accessibleName().isEmpty());
        QCOMPARE(w.txtN->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
};

const QByteArray TestFrmGG::kHeader = "<html><p>GG 2005-01-03</p>\r\n";
const QByteArray TestFrmGG::kTrailer = "</html>\r\n";
// Two messages, each a heading line followed by its text. The first word of the heading is the
// name to look up in the list, and the time does not reach the page.
const QByteArray TestFrmGG::kFourLines = "X Ala 12:00\r\nhej\r\nY Ola 12:01\r\nczesc\r\n";

QTEST_MAIN(TestFrmGG)
#include "tst_frmgg.moc"
