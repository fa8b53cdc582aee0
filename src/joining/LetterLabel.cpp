/*
 * Turns each mouse press on the label into a signal carrying its index and button, then accepts
 * the event.
 */
#include "joining/LetterLabel.h"

#include <QMouseEvent>

LetterLabel::LetterLabel(int index, const QString &caption, QWidget *parent) : QLabel(caption, parent), index_(index)
{
    setAccessibleName(caption);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
}

void LetterLabel::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT mouseDown(index_, event->button());
    event->accept();
}
