/*
 * Tests the CreateP command and its frmR window, which take pieces of a chat from the clipboard
 * and build an HTML page from them between a header and a trailer. A test sets up m_ and the
 * files, queues what is to happen in the window on platform_.modalHandlers, and calls run(); the
 * handler works on the open window, and the test then checks the page, the recorded messages and
 * calls_. The queueing has to come first, because run() returns after the window has closed.
 * init() resets the shared state, the folder and the clipboard before each test.
 */
#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "common/WidgetText.h"
#include "joining/CreateP.h"
#include "joining/frmR.h"
#include "support/FakePlatform.h"

#include "support/TestFolders.h"
#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <QtTest>

class TestFrmR : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    Module1 m_;
    FakePlatform platform_;
    QStringList calls_; // what the command asked of the editor, in order

    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // The bytes are text in code page 1250, as in the piece files, so the same bytes can go on the
    // clipboard and into a comparison with the page.
    static void setClipboard(const QByteArray &bytes)
    {
        QGuiApplication::clipboard()->setText(cp1250::toUnicode(bytes));
    }

    // Both callbacks read DocPath when they are called, so calls_ shows the name the command
    // settled on: an empty DocPath is recorded as czat.html.
    void run()
    {
        CreateP(
            m_, platform_, nullptr, [this] { calls_.append(QStringLiteral("load ") + m_.DocPath); },
            [this] { calls_.append(QStringLiteral("save ") + m_.DocPath); });
    }

    // The window's controls, for a handler.
    static frmR &window(QWidget &w) { return static_cast<frmR &>(w); }
    static QByteArray logOf(QWidget &w) { return widgettext::fromWidget(window(w).txtM->toPlainText()); }

    static const QByteArray kHeader;  // the TH template, its date filled in
    static const QByteArray kTrailer; // the TT template

private Q_SLOTS:
    void init()
    {
        // The folder becomes the current directory, so relative names such as page.html and
        // {ZorvikTemp} land in it.
        testfolders::emptyAndEnter(dir_.path());
        m_ = Module1{};
        m_.LogPath = QStringLiteral("Zorvik.log");
        m_.DocPath = QStringLiteral("page.html");
        m_.THPath = path("Zorvik_TH-czat.zvt");
        m_.TTPath = path("Zorvik_TT.zvt");
        textfile::replaceFile(m_.THPath, "<html><h1>Czat yyyy-mm-dd</h1>\r\n");
        textfile::replaceFile(m_.TTPath, "</html>");
        platform_ = FakePlatform{};
        calls_.clear();
        QGuiApplication::clipboard()->clear();
    }

    void piecesThroughTheClipboard_data() { testfolders::addFolderRows(QStringLiteral(ZORVIK_TEST_DATA "/manual")); }
    // The folder of each row holds piece1.txt, piece2.txt and so on without a gap, since the first
    // missing number ends the loop; log.txt and page.txt hold the expected log and the page
    // without header and trailer.
    void piecesThroughTheClipboard()
    {
        QFETCH(QString, folder);
        bool handled = false;
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("Receive text"));
            QCOMPARE(textfile::readAll(m_.DocPath), kHeader); // the header is written before the first piece
            for (int i = 1; QFileInfo::exists(folder + QStringLiteral("/piece%1.txt").arg(i)); ++i) {
                setClipboard(textfile::readAll(folder + QStringLiteral("/piece%1.txt").arg(i)));
                QTest::mouseClick(window(w).imgA, Qt::LeftButton);
                QVERIFY(QFileInfo::exists(QStringLiteral("{ZorvikTemp}")));
            }
            QCOMPARE(logOf(w), textfile::readAll(folder + QStringLiteral("/log.txt")));
            handled = true;
        });
        run();
        // A handler that was never run, or that a failed check left early, does not set the flag.
        QVERIFY(handled);
        QVERIFY(platform_.messages.isEmpty());
        QCOMPARE(textfile::readAll(m_.DocPath),
                 kHeader + textfile::readAll(folder + QStringLiteral("/page.txt")) + "</html>\r\n");
        QVERIFY(!QFileInfo::exists(QStringLiteral("{ZorvikTemp}")));
        QCOMPARE(calls_, (QStringList{QStringLiteral("load page.html"), QStringLiteral("save page.html")}));
    }

    void closingWithoutPiecesLeavesHeaderAndTrailer()
    {
        platform_.modalHandlers.enqueue([](QWidget &) {});
        run();
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + kTrailer);
        QVERIFY(!QFileInfo::exists(QStringLiteral("{ZorvikTemp}")));
    }

    // A template that cannot be found adds nothing, not even a line end, and the page is the bare
    // piece.
    void missingTemplatesContributeNothing()
    {
        m_.THPath = path("none-th.zvt");
        m_.TTPath = path("none-tt.zvt");
        platform_.modalHandlers.enqueue([](QWidget &w) {
            setClipboard("a<br>\r\n");
            QTest::mouseClick(window(w).imgA, Qt::LeftButton);
        });
        run();
        QCOMPARE(textfile::readAll(m_.DocPath), QByteArray("a<br>\r\n"));
    }

    void emptyDocPathBecomesCzat()
    {
        // The command writes the default name back to DocPath, where the load callback finds it.
        m_.DocPath.clear();
        run();
        QCOMPARE(m_.DocPath, QStringLiteral("czat.html"));
        QCOMPARE(textfile::readAll(QStringLiteral("czat.html")), kHeader + kTrailer);
        QCOMPARE(calls_.first(), QStringLiteral("load czat.html"));
    }

    void overwriteQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no keeps the page") << int(Platform::Answer::No);
        QTest::newRow("yes replaces it") << int(Platform::Answer::Yes);
    }
    // The question comes up because page.html already exists. No must leave the page, the window
    // and the editor untouched; Yes replaces the old text as a whole.
    void overwriteQuestion()
    {
        QFETCH(int, answer);
        textfile::replaceFile(m_.DocPath, "old\r\n");
        platform_.answers.enqueue(Platform::Answer(answer));
        run();
        QCOMPARE(platform_.messages.size(), 1);
        QCOMPARE(platform_.messages[0].text, QStringLiteral("File: page.html\nalready exists.\nOverwrite?"));
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Question);
        QCOMPARE(platform_.messages[0].buttons, Platform::Buttons::YesNo);
        if (Platform::Answer(answer) == Platform::Answer::No) {
            QCOMPARE(textfile::readAll(m_.DocPath), QByteArray("old\r\n"));
            QVERIFY(platform_.modalWindows.isEmpty());
            QVERIFY(calls_.isEmpty());
        } else {
            QCOMPARE(textfile::readAll(m_.DocPath), kHeader + kTrailer);
            QCOMPARE(calls_.size(), 2);
        }
    }

    void noTextInClipboard_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("nothing") << QString();
        QTest::newRow("blanks only") << QStringLiteral("    ");
    }
    // A good piece is taken first, so the refused click is checked against a log and a page that
    // have something to lose. The page has no trailer yet, as the window is still open.
    void noTextInClipboard()
    {
        QFETCH(QString, clipboard);
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            setClipboard("a<br>\r\n");
            QTest::mouseClick(window(w).imgA, Qt::LeftButton);
            const QByteArray logBefore = logOf(w);
            QGuiApplication::clipboard()->setText(clipboard);
            QTest::mouseClick(window(w).imgA, Qt::LeftButton);
            QCOMPARE(logOf(w), logBefore);
            QCOMPARE(textfile::readAll(m_.DocPath), kHeader + "a<br>\r\n");
        });
        run();
        QCOMPARE(platform_.messages.size(), 1);
        QCOMPARE(platform_.messages[0].text, QStringLiteral("No text in Clipboard"));
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Question);
        QCOMPARE(platform_.messages[0].buttons, Platform::Buttons::Ok);
    }

    void eachOpeningStartsAfresh()
    {
        platform_.modalHandlers.enqueue([](QWidget &w) {
            setClipboard("a<br>\r\nb<br>\r\n");
            QTest::mouseClick(window(w).imgA, Qt::LeftButton);
        });
        run();
        // A new name avoids the overwrite question; the clipboard still holds the two lines of the
        // first opening.
        m_.DocPath = QStringLiteral("second.html");
        platform_.modalHandlers.enqueue([](QWidget &w) {
            QVERIFY(window(w).txtM->toPlainText().isEmpty());
            QTest::mouseClick(window(w).imgA, Qt::LeftButton);
            QCOMPARE(logOf(w), QByteArray("<< a<br>\r\n>> b<br>\r\n++ 2 = 2\r\n"));
        });
        run();
        QCOMPARE(textfile::readAll(QStringLiteral("second.html")), kHeader + "a<br>\r\nb<br>\r\n" + kTrailer);
    }

    void failedPieceIsReportedAndWindowStaysOpen()
    {
        bool stayedOpen = false;
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            setClipboard("a<br>\r\nb<br>\r\n");
            QTest::mouseClick(window(w).imgA, Qt::LeftButton);
            // The first click made this file. With a folder in its place the second click fails,
            // and the page must keep just the first piece.
            QVERIFY(QFile::remove(QStringLiteral("{ZorvikTemp}")));
            QVERIFY(QDir().mkdir(QStringLiteral("{ZorvikTemp}"))); // the piece file cannot be written
            setClipboard("b<br>\r\nc<br>\r\n");
            QTest::mouseClick(window(w).imgA, Qt::LeftButton);
            stayedOpen = w.isVisible();
        });
        run();
        QVERIFY(stayedOpen);
        QCOMPARE(platform_.messages.size(), 2);
        // The first line is the system's own error text, so the comparison starts at the second.
        const QStringList receiving = platform_.messages[0].text.split(QStringLiteral("\r\n"));
        QCOMPARE(receiving.mid(1), (QStringList{QStringLiteral("Receiving text"), QStringLiteral("2")}));
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Warning);
        QVERIFY(textfile::readAll(m_.LogPath).contains("Receiving text\r\n2\r\n!!!\r\n"));
        // Closing cannot delete the piece "file" either: the command reports it and
        // does not load the page, which still gets its trailer.
        QCOMPARE(platform_.messages[1].text.split(QStringLiteral("\r\n")).mid(1),
                 (QStringList{QStringLiteral("When creating P: "), QStringLiteral("page.html")}));
        QVERIFY(calls_.isEmpty());
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + "a<br>\r\nb<br>\r\n" + kTrailer);
    }

    void failedLoadNeverOpensTheWindow()
    {
        // A folder with the page's name exists, which raises the overwrite question, and cannot be
        // written as a file, which makes the command fail after the Yes.
        QVERIFY(QDir().mkdir(QStringLiteral("page.html")));
        platform_.answers.enqueue(Platform::Answer::Yes); // the overwrite question
        run();
        QVERIFY(platform_.modalWindows.isEmpty());
        QCOMPARE(platform_.messages.size(), 2);
        QCOMPARE(platform_.messages[1].text.split(QStringLiteral("\r\n")).mid(1),
                 (QStringList{QStringLiteral("When creating P: "), QStringLiteral("page.html")}));
        QVERIFY(calls_.isEmpty());
    }

    void failedFileLoadIsReportedWithoutSaving()
    {
        // The load callback fails here; the command has to catch the exception, add its own lines
        // to the text and skip the save callback.
        CreateP(
            m_, platform_, nullptr, [] { throw textfile::FileFailure(13, QStringLiteral("Permission denied")); },
            [this] { calls_.append(QStringLiteral("save")); });
        QCOMPARE(platform_.lastText(), QStringLiteral("Permission denied (13)\r\nWhen creating P: \r\npage.html"));
        QVERIFY(calls_.isEmpty());
    }

    void pictureHasAnAccessibleName()
    {
        frmR w(m_, platform_);
        QCOMPARE(w.imgA->accessibleName(), QStringLiteral("Take text from the clipboard"));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w.imgA);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Take text from the clipboard"));
        QVERIFY(w.txtM->isReadOnly());
        // The picture is drawn: the paper in the middle of the clipboard is white.
        const QImage picture = w.imgA->icon().pixmap(QSize(32, 32), 1.0).toImage();
        // The pixmap was asked for at ratio 1.0, so this position holds on a scaled screen too. A
        // null picture would give an invalid colour, which is not white.
        QCOMPARE(picture.pixelColor(14, 16), QColor(Qt::white));
    }

    void escapeKeepsTheWindowOpen()
    {
        // Closing ends the page with its trailer: only a deliberate close may do it.
        platform_.modalHandlers.enqueue([this](QWidget &w) {
            setClipboard("a<br>\r\n");
            QTest::mouseClick(window(w).imgA, Qt::LeftButton);
            window(w).txtM->setFocus();
            // The key goes to the log, which has the focus, and then to the window itself, since
            // either could act on it.
            QTest::keyClick(window(w).txtM, Qt::Key_Escape);
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(w.isVisible());
            QCOMPARE(textfile::readAll(m_.DocPath), kHeader + "a<br>\r\n");
        });
        run();
        QCOMPARE(textfile::readAll(m_.DocPath), kHeader + "a<br>\r\n" + kTrailer);
    }

    void logWrapsLongLines()
    {
        frmR w(m_, platform_);
        // The window is opened here without CreateP, so the test loads it itself.
        w.FormLoad();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        setClipboard(QByteArray(600, 'x') + "<br>\r\n");
        QTest::mouseClick(w.imgA, Qt::LeftButton);
        // The 600 letters are still one run: the wrapping must be in the display, not line ends
        // put into the text.
        QVERIFY(w.txtM->toPlainText().contains(QString(600, QLatin1Char('x'))));
        QCOMPARE(w.txtM->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!w.txtM->horizontalScrollBar()->isVisible());
        bool wrapped = false;
        for (QTextBlock b = w.txtM->document()->begin(); b.isValid(); b = b.next())
            wrapped = wrapped || (b.layout() && b.layout()->lineCount() > 1);
        QVERIFY(wrapped);
        w.close();
    }

    void logFollowsTheWindowSize()
    {
        frmR w(m_, platform_);
        w.resize(500, 300);
        // A hidden widget gets its resize event when it is shown, so the geometry is checked after
        // this.
        w.show();
        // With the top at 32 the log is 300 - 32 = 268 high and reaches the bottom edge.
        QCOMPARE(w.txtM->geometry(), QRect(0, w.txtM->y(), 500, 300 - w.txtM->y()));
        QCOMPARE(w.txtM->y(), 32); // a third of an inch below the top
    }
};

// The template in init() has yyyy-mm-dd here. The fixed day means that the date cannot come from
// the clock of the machine.
const QByteArray TestFrmR::kHeader = "<html><h1>Czat 2005-01-03</h1>\r\n";
// The template in init() has no line end; the command adds it.
const QByteArray TestFrmR::kTrailer = "</html>\r\n";

// Makes main() with the application object that widgets and the clipboard need. The moc file is
// included below because a class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(TestFrmR)
#include "tst_frmr.moc"
