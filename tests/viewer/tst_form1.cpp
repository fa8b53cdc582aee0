/*
 * Drives the viewer window through its real widgets, mostly on small viewer files the tests write
 * themselves: some program bytes with a notes archive behind them. A test builds Form1 on such a
 * path with the fake platform, calls Form_Load, then compares the list, the title and text boxes
 * and the messages the platform recorded. Where notes matter, Form_Load comes before show(), and
 * tests that click or measure wait until the window is exposed. The temporary directory and the
 * fake platform are shared by the test functions, and the platform is renewed before each one.
 */
#include "ArchiveBytes.h"
#include "common/WidgetText.h"
#include "support/FakePlatform.h"
#include "viewer/Form1.h"

#include <QAccessible>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

// The literal is in two pieces because a hex escape takes in all hex digits that follow: in one
// piece, the E would become part of the escape. The length is 1 + 24 bytes.
const QByteArray kImage("\x7f"
                        "ELF viewer program image",
                        25);

// The order is not alphabetical ("=" sorts after "0"), so a list that sorted its titles would fail
// the comparisons. The last text has bytes above 0x7F, which must survive the way into the text
// box and back.
const QList<QPair<QByteArray, QByteArray>> kNotes = {
    {"== Zorvik", "Zorvik joins chat transcripts.\r\n\r\nRead on.\r\n"},
    {"01 Start", "Three directories:\r\nprogram, files, data.\r\n"},
    {"07A Polskie litery", "Alt+A daje \xb9, Alt+Shift+Z daje \xaf.\r\n"},
};

// Uses the byte helpers rather than the program's own archive writer, so a mistake in that writer
// cannot hide one in the reader.
QByteArray manual()
{
    QByteArray records;
    for (const auto &[title, text] : kNotes)
        records += record(title, text);
    return archive(records);
}

} // namespace

// One object serves the whole run, so files in dir_ stay from test to test, while platform_ starts
// afresh in init().
class TestForm1 : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    FakePlatform platform_;

    // Writes the bytes under dir_ and returns the path. A second call with the same name replaces
    // the file. The QFile closes on return, so buffered bytes are on disk before the caller's
    // Form1 opens the path. A failed write aborts the run, since a later comparison would only
    // mislead.
    QString viewer(const QByteArray &bytes, const QString &name = QStringLiteral("ZorvikHelp"))
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test viewer");
        return path;
    }

    static QStringList titles(const Form1 &w)
    {
        QStringList out;
        for (int i = 0; i < w.lstN->count(); ++i)
            out.append(w.lstN->item(i)->text());
        return out;
    }

    static QStringList expectedTitles()
    {
        QStringList out;
        for (const auto &note : kNotes)
            out.append(widgettext::toLabel(note.first));
        return out;
    }

    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list itself. The window must be shown first, so that the rows are laid out.
    static void clickTitle(Form1 &w, int row)
    {
        const QRect rect = w.lstN->visualItemRect(w.lstN->item(row));
        QTest::mouseClick(w.lstN->viewport(), Qt::LeftButton, {}, rect.center());
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. Without the new FakePlatform,
    // messages from an earlier test would upset the checks on their number.
    void init()
    {
        QVERIFY(dir_.isValid());
        platform_ = FakePlatform{};
    }

    // Nothing is clicked or shown here: Form_Load alone has to select row 0 and fill both boxes.
    void opensWithTheFirstNote()
    {
        Form1 w(platform_, viewer(kImage + manual()));
        QVERIFY(w.Form_Load());
        QVERIFY(platform_.messages.isEmpty());
        QCOMPARE(titles(w), expectedTitles());
        QCOMPARE(w.lstN->currentRow(), 0);
        QCOMPARE(w.txtT->text(), QStringLiteral("== Zorvik"));
        QCOMPARE(widgettext::fromWidget(w.txtA->toPlainText()), kNotes[0].second);
    }

    void selectingShowsEachNoteAsStored()
    {
        Form1 w(platform_, viewer(kImage + manual()));
        QVERIFY(w.Form_Load());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Row 0 is already current after loading, so the loop begins at 2 and each click is a real
        // change of row.
        for (int row : {2, 1, 0}) {
            clickTitle(w, row);
            QCOMPARE(w.lstN->currentRow(), row);
            QCOMPARE(w.txtT->text(), widgettext::toLabel(kNotes[row].first));
            QCOMPARE(widgettext::fromWidget(w.txtA->toPlainText()), kNotes[row].second);
        }
        // The loop ended on row 0. The widget holds its stored CR LF line ends as single line
        // feeds, and fromWidget turns them back for the comparisons above.
        QCOMPARE(w.txtA->toPlainText(), QStringLiteral("Zorvik joins chat transcripts.\n\nRead on.\n"));
    }

    void typedTextIsNotKept()
    {
        Form1 w(platform_, viewer(kImage + manual()));
        QVERIFY(w.Form_Load());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clickTitle(w, 1);
        QTest::keyClicks(w.txtA, QStringLiteral("typed over"));
        QTest::keyClicks(w.txtT, QStringLiteral("new title"));
        // Shows that the keys reached the box; otherwise the checks below would pass without
        // anything having been typed.
        QVERIFY(w.txtA->toPlainText().contains(QStringLiteral("typed over")));
        // The detour over row 0 is needed because row 1 is still current, and clicking it again
        // would not change the selection.
        clickTitle(w, 0);
        clickTitle(w, 1);
        QCOMPARE(w.txtT->text(), QStringLiteral("01 Start"));
        QCOMPARE(widgettext::fromWidget(w.txtA->toPlainText()), kNotes[1].second);
    }

    // An archive with no records is just the marker and a length of 0. It counts as valid: loading
    // succeeds without a message.
    void emptyArchiveOpensEmpty()
    {
        Form1 w(platform_, viewer(kImage + archive({})));
        QVERIFY(w.Form_Load());
        QVERIFY(platform_.messages.isEmpty());
        QCOMPARE(w.lstN->count(), 0);
        QVERIFY(w.txtT->text().isEmpty());
        QVERIFY(w.txtA->toPlainText().isEmpty());
    }

    // The last eight bytes of a viewer are marker and length, so "abcd" sits where the marker
    // belongs and is quoted in the message. This is the case where Form_Load returns false; a
    // damaged archive still opens the window.
    void missingMarkerEndsTheProgram()
    {
        Form1 w(platform_, viewer(kImage + "abcd" + le32(0)));
        QVERIFY(!w.Form_Load());
        QCOMPARE(platform_.messages.size(), 1);
        QCOMPARE(platform_.messages[0].text, QStringLiteral("Wrong ID: abcd"));
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Critical);
        QVERIFY(!w.isVisible());
    }

    void damagedArchive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("listed");
        const QByteArray good = record("01 Start", "text\r\n");
        // The file is 8 bytes long, so a record area of 50 bytes would start at 8 - 8 - 50 = -50.
        QTest::newRow("record area before the file start") << QByteArray("zvqm") + le32(50) << 63 << QStringList();
        // le16(-2) gives the bytes FE FF, which read as a signed 16-bit number are -2 again. The
        // note before it stays listed.
        QTest::newRow("negative length after a good note")
            << kImage + archive(good + le16(-2) + "xx") << 5 << QStringList{QStringLiteral("01 Start")};
        // After the length 4000 only "x" and the 8 closing bytes are left, 9 in all.
        QTest::newRow("record past the end of the file") << kImage + archive(good + le16(3) + "abc" + le16(4000) + "x")
                                                         << 62 << QStringList{QStringLiteral("01 Start")};
    }
    // Runs once for each row above. Damage is a warning and not the end: Form_Load returns true,
    // and the notes read before the bad record are kept but none is selected.
    void damagedArchive()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, number);
        QFETCH(QStringList, listed);
        Form1 w(platform_, viewer(bytes));
        QVERIFY(w.Form_Load());
        QCOMPARE(platform_.messages.size(), 1);
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Warning);
        QVERIFY(platform_.messages[0].text.endsWith(QStringLiteral(" (%1)").arg(number)));
        QCOMPARE(titles(w), listed);
        w.show(); // the list takes the focus, and still nothing is selected or shown
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.lstN->selectedItems().isEmpty());
        QVERIFY(w.txtT->text().isEmpty());
        QVERIFY(w.txtA->toPlainText().isEmpty());
    }

    void unreadableExecutableIsAWarning()
    {
        Form1 w(platform_, dir_.filePath(QStringLiteral("not-there")));
        QVERIFY(w.Form_Load());
        QCOMPARE(platform_.messages.size(), 1);
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Warning);
        // The platform's description of a missing file, then its number.
        QVERIFY(platform_.messages[0].text.endsWith(QStringLiteral(" (%1)").arg(ENOENT)));
        // The suffix " (2)" alone is 4 characters, so a longer text proves that a description
        // stands before the number.
        QVERIFY(platform_.messages[0].text.size() > 5);
        QCOMPARE(w.lstN->count(), 0);
    }

    // The last text asks for 3 bytes but its area has one left, so it takes "x" and the marker's
    // "zv". That still lies within the file, hence no message.
    void recordRunningIntoTheMarkerIsListedQuietly()
    {
        const QByteArray records = record("01 Start", "a\r\n") + le16(2) + "AB" + le16(3) + "x";
        Form1 w(platform_, viewer(kImage + archive(records)));
        QVERIFY(w.Form_Load());
        QVERIFY(platform_.messages.isEmpty());
        QCOMPARE(titles(w), (QStringList{QStringLiteral("01 Start"), QStringLiteral("AB")}));
    }

    // The title comes from the file's name, without ".exe" on Windows, and is set by the
    // constructor: both titles are compared before any Form_Load. The renamed copy must still find
    // its notes.
    void titleIsTheExecutableName()
    {
        const QByteArray bytes = kImage + manual();
#ifdef Q_OS_WIN
        const QString renamed = QStringLiteral("Handbook.exe");
#else
        const QString renamed = QStringLiteral("Handbook");
#endif
        Form1 shipped(platform_, viewer(bytes));
        QCOMPARE(shipped.windowTitle(), QStringLiteral("ZorvikHelp"));
        Form1 copy(platform_, viewer(bytes, renamed));
        QCOMPARE(copy.windowTitle(), QStringLiteral("Handbook"));
        QVERIFY(copy.Form_Load());
        QCOMPARE(titles(copy), expectedTitles());
    }

    void ownExecutablePath_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("expected");
        const QString sep = QDir::separator();
        QTest::newRow("ordinary directory")
            << QStringLiteral("/opt/zorvik") << QStringLiteral("/opt/zorvik") + sep + QStringLiteral("ZorvikHelp");
        // A root already ends in a separator, so a second one must not be added.
        QTest::newRow("root directory") << QStringLiteral("/") << QStringLiteral("/ZorvikHelp");
#ifdef Q_OS_WIN
        QTest::newRow("drive root") << QStringLiteral("C:\\") << QStringLiteral("C:\\ZorvikHelp");
        QTest::newRow("drive root, slash") << QStringLiteral("C:/") << QStringLiteral("C:/ZorvikHelp");
#endif
    }
    void ownExecutablePath()
    {
        QFETCH(QString, dir);
        QFETCH(QString, expected);
        // The leading :: is needed because this test function has the same name and would hide the
        // free function.
        QCOMPARE(::ownExecutablePath(dir, QStringLiteral("ZorvikHelp")), expected);
    }

    // Every shipped note's title reads whole in the list, beside its scroll bar, at the
    // design size of 8 points. Measured with Nimbus Sans (fonts-urw-base35), whose
    // letters are as wide as Arial's and wider than MS Sans Serif's, loaded from its
    // file so that the check does not depend on the fonts the machine chooses.
    void shippedTitlesFitTheList()
    {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"));
        QVERIFY2(id >= 0, "Nimbus Sans is missing: install fonts-urw-base35");
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
        font.setPointSize(8);
        // This path is a macro set by the build, so the notes are the shipped ones and not kNotes.
        Form1 w(platform_, QStringLiteral(ZORVIK_HELP_EXE));
        w.lstN->setFont(font);
        QVERIFY(w.Form_Load());
        // An empty or shortened list would let the loop below pass with little or nothing
        // measured.
        QVERIFY(w.lstN->count() > 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QFontMetrics metrics(font);
        // Qt's common style keeps this margin, the focus frame's plus one pixel, on both sides of
        // an item's text. A title wider than what remains would be cut short.
        const int margin = w.lstN->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.lstN) + 1;
        for (int i = 0; i < w.lstN->count(); ++i) {
            const QString title = w.lstN->item(i)->text();
            const int width = metrics.horizontalAdvance(title) + 2 * margin;
            // The viewport's width already leaves out the scroll bar, provided the window has been
            // shown and laid out.
            QVERIFY2(width <= w.lstN->viewport()->width(),
                     qPrintable(
                         QStringLiteral("%1: %2 of %3 pixels").arg(title).arg(width).arg(w.lstN->viewport()->width())));
        }
    }

    void layoutFollowsTheWindow()
    {
        // Form_Load is not called, as the layout does not depend on notes.
        Form1 w(platform_, viewer(kImage + manual()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int left = w.txtA->x(), top = w.txtA->y();
        QCOMPARE(w.txtT->x(), left);
        QVERIFY(w.lstN->width() > left); // the list reaches just under the title box

        w.resize(800, 500);
        // The resize may arrive later through the window system, so this waits for it; the sizes
        // below can then be compared at once.
        QTRY_COMPARE(w.lstN->height(), 500);
        QCOMPARE(w.txtT->width(), 800 - left);
        QCOMPARE(w.txtA->width(), 800 - left);
        QCOMPARE(w.txtA->height(), 500 - top);

        // Narrower than the list and lower than the title: sizes stay, never zero.
        w.resize(left - 10, top - 5);
        // Following the window would make the text box -10 wide and -5 high, so it keeps the sizes
        // from the 800 by 500 step. The list is compared with the height the window really got.
        QTRY_COMPARE(w.lstN->height(), w.height());
        QCOMPARE(w.txtA->width(), 800 - left);
        QCOMPARE(w.txtA->height(), 500 - top);
    }

    // Reads the window as a screen reader would, through Qt's accessibility interfaces. Qt owns
    // these objects, so the test must not delete them.
    void contentsReachAccessibility()
    {
        Form1 w(platform_, viewer(kImage + manual()));
        QVERIFY(w.Form_Load());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clickTitle(w, 1);

        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w.lstN);
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Notes"));
        QStringList spoken;
        for (int i = 0; i < list->childCount(); ++i)
            spoken.append(list->child(i)->text(QAccessible::Name));
        // Looks for each title among the list's children without relying on their number or order;
        // on failure the names found are printed.
        for (const QString &title : expectedTitles())
            QVERIFY2(spoken.contains(title), qPrintable(spoken.join(QLatin1Char('|'))));

        QAccessibleInterface *title = QAccessible::queryAccessibleInterface(w.txtT);
        QVERIFY(title);
        QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Title"));
        QCOMPARE(title->text(QAccessible::Value), QStringLiteral("01 Start"));

        QAccessibleInterface *text = QAccessible::queryAccessibleInterface(w.txtA);
        QVERIFY(text && text->textInterface());
        QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Text"));
        QAccessibleTextInterface *t = text->textInterface();
        // The text box gives its content through the text interface, with line feeds where the
        // archive has CR LF.
        QCOMPARE(t->text(0, t->characterCount()), QStringLiteral("Three directories:\nprogram, files, data.\n"));
    }
};

// Creates the QApplication that widgets need. The moc file is included after the class because
// Q_OBJECT stands in a .cpp file.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
