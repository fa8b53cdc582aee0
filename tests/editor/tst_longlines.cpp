// A line far longer than a window row is held in the text box in parts: what is
// saved is the page with exactly the user's edits, in both boxes, and Find and the
// word-wrap switch use the places of the text, not of the parts.
#include "MainWindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>

namespace {

// A long line without blanks: hex digits, with one Polish letter as a reference.
QByteArray blob(int size)
{
    QByteArray line;
    line.reserve(size + 8);
    for (int i = 0; line.size() < size; ++i)
        line += QByteArray::number(i % 4096, 16).rightJustified(4, '0');
    line.truncate(size);
    return line;
}

const QByteArray kBefore("short line\r\n");
const QByteArray kAfter("last &#261; line\r\n");
constexpr int kLong = 100000;
// The long line's first character in the box's text ("short line" and its line end).
constexpr int kLineStart = 10 + 1;

QByteArray pageWith(const QByteArray &line)
{
    return kBefore + line + "\r\n" + kAfter;
}

} // namespace

class TestLongLines : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    editor::TextBox *box() const { return f.w->txtA[f.w->CST]; }
    QByteArray saved() const { return textfile::readAll(f.dataFile(S("czat.html"))); }
    void save() const { QTest::mouseClick(f.w->imgA, Qt::LeftButton); }
    void open(const QByteArray &page)
    {
        f.writeFile(f.dataFile(S("czat.html")), page);
        f.startOn(S("czat.html"));
    }
    // Places the caret at a place of the text, or selects from there to selectionEnd.
    void placeAt(qsizetype position, qsizetype selectionEnd = -1) const
    {
        f.placeCaret(box()->boxPosition(position), selectionEnd < 0 ? -1 : box()->boxPosition(selectionEnd));
    }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Shown and saved unchanged, also after the switch to the other box and back.
    void pageComesBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("heldInParts");
        QTest::newRow("no blanks") << blob(kLong) << true;
        QTest::newRow("blanks now and then") << QByteArray(blob(kLong)).replace("a", " ") << true;
        QTest::newRow("every letter a blank") << QByteArray(kLong, ' ') << true;
        QTest::newRow("Polish letters") << QByteArray(blob(kLong)).replace("b", "&#261;") << true;
        QTest::newRow("just short enough") << blob(int(editor::TextBox::kLongLine)) << false;
        QTest::newRow("just too long") << blob(int(editor::TextBox::kLongLine) + 1) << true;
    }
    void pageComesBackUnchanged()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, heldInParts);
        open(pageWith(line));
        // Four blocks without parts: three lines and the empty one after the last line end.
        QCOMPARE(box()->document()->blockCount() > 4, heldInParts);
        QVERIFY(f.showsSaved());
        save();
        QCOMPARE(saved(), pageWith(line));
        QTest::mouseClick(f.w->imgWw, Qt::LeftButton);
        QCOMPARE(box()->document()->blockCount() > 4, heldInParts);
        save();
        QCOMPARE(saved(), pageWith(line));
        QVERIFY(f.showsSaved());
    }

    // Each edit at a place of the long line, against the same edit made on the bytes.
    void editsInsideTheLongLine_data()
    {
        QTest::addColumn<int>("at");       // place in the long line
        QTest::addColumn<bool>("partEnd"); // the caret at the end of the part before it
        QTest::addColumn<int>("length");   // of the selection made there first
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("expectedLine");
        const QByteArray line = blob(kLong);
        const int part = int(editor::TextBox::kPartLength);
        auto edited = [&](int at, int length, const QByteArray &with) {
            return QByteArray(line).replace(at, length, with);
        };
        QTest::newRow("Enter inside a part") << 5000 << false << 0 << S("\n") << edited(5000, 0, "\r\n");
        QTest::newRow("Enter where a part starts") << part << false << 0 << S("\n") << edited(part, 0, "\r\n");
        QTest::newRow("Enter where a part ends") << part << true << 0 << S("\n") << edited(part, 0, "\r\n");
        QTest::newRow("Backspace where a part starts") << part << false << 0 << S("\b") << edited(part - 1, 1, "");
        QTest::newRow("Backspace where a part ends") << part << true << 0 << S("\b") << edited(part - 1, 1, "");
        QTest::newRow("Delete where a part starts") << part << false << 0 << S("\x7f") << edited(part, 1, "");
        QTest::newRow("Delete where a part ends") << part << true << 0 << S("\x7f") << edited(part, 1, "");
        QTest::newRow("Left from a part's start, then typing")
            << part << false << 0 << S("<x") << edited(part - 1, 0, "x");
        QTest::newRow("Right from a part's end, then typing")
            << part << true << 0 << S(">x") << edited(part + 1, 0, "x");
        QTest::newRow("Shift+Right over a part's end, then Delete")
            << part << true << 0 << S("}\x7f") << edited(part, 1, "");
        QTest::newRow("typing where a part starts") << part << false << 0 << S("xy") << edited(part, 0, "xy");
        QTest::newRow("selection over three parts deleted")
            << 100 << false << 3 * part << S("\b") << edited(100, 3 * part, "");
        QTest::newRow("selection over a part end replaced")
            << part - 2 << false << 4 << S("\n") << edited(part - 2, 4, "\r\n");
        QTest::newRow("Enter, then undone") << 5000 << false << 0 << S("\nZ") << line;
        QTest::newRow("Backspace at a part, then undone") << part << false << 0 << S("\bZ") << line;
        QTest::newRow("deletion over parts undone") << 100 << false << 3 * part << S("\bZ") << line;
    }
    void editsInsideTheLongLine()
    {
        QFETCH(int, at);
        QFETCH(bool, partEnd);
        QFETCH(int, length);
        QFETCH(QString, keys);
        QFETCH(QByteArray, expectedLine);
        open(pageWith(blob(kLong)));
        placeAt(kLineStart + at, length ? kLineStart + at + length : -1);
        if (partEnd) {
            QVERIFY(box()->textCursor().atBlockStart());
            f.placeCaret(box()->textCursor().position() - 1);
        }
        for (const QChar key : keys) {
            if (key == QLatin1Char('\n'))
                QTest::keyClick(box(), Qt::Key_Return);
            else if (key == QLatin1Char('\b'))
                QTest::keyClick(box(), Qt::Key_Backspace);
            else if (key == QLatin1Char('\x7f'))
                QTest::keyClick(box(), Qt::Key_Delete);
            else if (key == QLatin1Char('<'))
                QTest::keyClick(box(), Qt::Key_Left);
            else if (key == QLatin1Char('>'))
                QTest::keyClick(box(), Qt::Key_Right);
            else if (key == QLatin1Char('}'))
                QTest::keyClick(box(), Qt::Key_Right, Qt::ShiftModifier);
            else if (key == QLatin1Char('Z'))
                QTest::keyClick(box(), Qt::Key_Z, Qt::ControlModifier);
            else
                QTest::keyClick(box(), key.toLatin1());
        }
        save();
        QCOMPARE(saved(), pageWith(expectedLine));
    }

    // Copied text is the line's text without the ends of its parts; pasted line ends
    // are line ends, wherever in the long line they land.
    void copyAndPaste()
    {
        const QByteArray line = blob(kLong);
        const int part = int(editor::TextBox::kPartLength);
        open(pageWith(line));
        placeAt(kLineStart + part - 5, kLineStart + 2 * part + 5);
        QTest::keyClick(box(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString::fromLatin1(line.mid(part - 5, part + 10)));

        QApplication::clipboard()->setText(S("one\ntwo\n"));
        placeAt(kLineStart + 9000);
        QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier);
        save();
        QCOMPARE(saved(), pageWith(QByteArray(line).insert(9000, "one\r\ntwo\r\n")));
    }

    // Find searches the text, so a word across the end of a part is found, and selects
    // it at its place; the switch to the other box keeps the selection's place.
    void findAndTheSwitchUseTheTextsPlaces()
    {
        QByteArray line = blob(kLong);
        const int across = int(editor::TextBox::kPartLength) * 5 - 3;
        line.replace(across, 6, "WORDXY");
        open(pageWith(line));
        placeAt(0);
        f.platform->inputAnswers.enqueue(S("wordxy"));
        QTest::mouseClick(f.w->imgFind, Qt::LeftButton);
        QVERIFY(f.platform->messages.isEmpty());
        QCOMPARE(box()->textPosition(box()->textCursor().selectionStart()), kLineStart + across);
        QCOMPARE(box()->textPosition(box()->textCursor().selectionEnd()), kLineStart + across + 6);

        // An edit makes the parts of the box in use differ from those of a fresh showing.
        placeAt(kLineStart + 10);
        QTest::keyClick(box(), Qt::Key_Return);
        const qsizetype text = kLineStart + 20000;
        placeAt(text, text + 7);
        QTest::mouseClick(f.w->imgWw, Qt::LeftButton);
        QCOMPARE(box()->textPosition(box()->textCursor().anchor()), text);
        QCOMPARE(box()->textPosition(box()->textCursor().position()), text + 7);
        QVERIFY(f.showsChanged());
        save();
        QCOMPARE(saved(), pageWith(line.insert(10, "\r\n")));
    }
};

QTEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
