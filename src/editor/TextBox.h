#pragma once
// The editor's text box. A line far longer than any window row (an inline picture, a
// block of hex digits) is held in the box as parts of about kPartLength characters,
// one block each, every part after the first marked as continuing the block before it
// without a line end. The box then lays out only the parts on show, and word wrapping
// looks for a break within one part, so showing such a line takes time in proportion
// to its length instead of freezing the window. The parts show as rows of their own in
// both boxes. wholeText() gives the text back as it was shown, with the user's edits:
// a line end typed or pasted inside a long line is a line end, and deleting the
// invisible end of a part changes nothing. Text without long lines is held as
// QPlainTextEdit holds it.
#include <QPlainTextEdit>

namespace editor {

class TextBox : public QPlainTextEdit {
public:
    static constexpr qsizetype kLongLine = 16384; // longer lines are held in parts
    static constexpr qsizetype kPartLength = 4096;

    using QPlainTextEdit::QPlainTextEdit;

    // Shows text whose lines end with '\n' or U+2029; the undo history starts anew.
    void showText(const QString &text);
    // The text as the document's raw text would be without parts: lines end with U+2029.
    QString wholeText() const;

    // A place in wholeText() as a place in the box, and back. The place between two
    // parts is the start of the later part.
    int boxPosition(qsizetype textPosition) const;
    qsizetype textPosition(int boxPosition) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
};

} // namespace editor
