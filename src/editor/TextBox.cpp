#include "editor/TextBox.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

namespace editor {

namespace {

// The block format property of a part that continues the block before it.
constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator;
}

bool continuesLine(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(kContinuesLine) && block.previous().isValid();
}

// Where the part starting at start ends: after the last blank of its second half when
// there is one, else after kPartLength characters, never inside a surrogate pair.
qsizetype partEnd(const QString &text, qsizetype start)
{
    const qsizetype limit = start + TextBox::kPartLength;
    for (qsizetype i = limit - 1; i >= start + TextBox::kPartLength / 2; --i) {
        if (text.at(i) == QLatin1Char(' '))
            return i + 1;
    }
    return text.at(limit).isLowSurrogate() ? limit - 1 : limit;
}

} // namespace

void TextBox::showText(const QString &text)
{
    // The text with a line break after each part but the last of a long line, and the
    // numbers of the blocks that continue a line.
    QString shown;
    QList<int> continuing;
    int block = 0;        // the block of the line being read
    qsizetype copied = 0; // the text before this is in shown
    qsizetype lineStart = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && !isLineBreak(text.at(i)))
            continue;
        if (i - lineStart > kLongLine) {
            if (shown.isEmpty())
                shown.reserve(size + size / (kPartLength / 2) + 1);
            shown += QStringView(text).mid(copied, lineStart - copied);
            qsizetype start = lineStart;
            while (i - start > kPartLength) {
                const qsizetype end = partEnd(text, start);
                shown += QStringView(text).mid(start, end - start);
                shown += QLatin1Char('\n');
                continuing.append(++block);
                start = end;
            }
            copied = start;
        }
        ++block;
        lineStart = i + 1;
    }
    if (continuing.isEmpty()) {
        setPlainText(text);
        return;
    }
    shown += QStringView(text).mid(copied);

    QTextDocument *doc = document();
    doc->setUndoRedoEnabled(false);
    setPlainText(shown);
    QTextBlockFormat continues;
    continues.setProperty(kContinuesLine, true);
    for (const int number : std::as_const(continuing))
        QTextCursor(doc->findBlockByNumber(number)).setBlockFormat(continues);
    doc->setUndoRedoEnabled(true);
}

QString TextBox::wholeText() const
{
    const QTextDocument *doc = document();
    QString text;
    text.reserve(doc->characterCount());
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin() && !continuesLine(block))
            text += QChar::ParagraphSeparator;
        text += block.text();
    }
    return text;
}

int TextBox::boxPosition(qsizetype textPosition) const
{
    qsizetype joined = 0; // part breaks before the place
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (!continuesLine(block))
            continue;
        if (block.position() - joined - 1 > textPosition)
            break;
        ++joined;
    }
    return int(textPosition + joined);
}

qsizetype TextBox::textPosition(int boxPosition) const
{
    qsizetype joined = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && block.position() <= boxPosition;
         block = block.next()) {
        if (continuesLine(block))
            ++joined;
    }
    return boxPosition - joined;
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        // The new block takes the format of the block it was split from, so a line end
        // typed inside a part would continue the line: it is made a line of its own, in
        // the same undo step.
        QTextCursor step(document());
        step.beginEditBlock();
        QPlainTextEdit::keyPressEvent(event);
        if (const QTextBlock block = textCursor().block(); continuesLine(block))
            QTextCursor(block).setBlockFormat(QTextBlockFormat());
        step.endEditBlock();
        return;
    }
    // The end of a part holds no character: Backspace at the start of a part and Delete
    // at the end of the part before it take the character beyond it, and Left and Right
    // step over it.
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const bool atPartStart = cursor.atBlockStart() && continuesLine(block) && block.previous().length() > 1;
    const bool atPartEnd = cursor.atBlockEnd() && continuesLine(block.next()) && block.next().length() > 1;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const int key = event->key();
    if (mods == Qt::NoModifier && !cursor.hasSelection() &&
        ((key == Qt::Key_Backspace && atPartStart) || (key == Qt::Key_Delete && atPartEnd))) {
        cursor.movePosition(key == Qt::Key_Backspace ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                            QTextCursor::KeepAnchor, 2);
        cursor.removeSelectedText();
    } else if ((shift || (mods == Qt::NoModifier && !cursor.hasSelection())) &&
               ((key == Qt::Key_Left && atPartStart) || (key == Qt::Key_Right && atPartEnd))) {
        cursor.movePosition(key == Qt::Key_Left ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                            shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor, 2);
    } else {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Copied and dragged text is the text of the line, without the ends of its parts.
QMimeData *TextBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    bool acrossParts = false;
    for (QTextBlock block = document()->findBlock(cursor.selectionStart()).next();
         block.isValid() && block.position() <= cursor.selectionEnd(); block = block.next())
        acrossParts = acrossParts || continuesLine(block);
    if (!acrossParts)
        return QPlainTextEdit::createMimeDataFromSelection();
    const qsizetype start = textPosition(cursor.selectionStart());
    QString text = wholeText().mid(start, textPosition(cursor.selectionEnd()) - start);
    // As the box gives text without parts.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

} // namespace editor
