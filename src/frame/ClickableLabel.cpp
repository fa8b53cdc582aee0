/*
 * Turns presses and key strokes on a label into clicked(), with the base class still handling
 * mouse events and unhandled keys.
 */
#include "frame/ClickableLabel.h"

#include "frame/FocusMark.h"

#include <QKeyEvent>
#include <QMouseEvent>

ClickableLabel::ClickableLabel(QWidget *parent) : QLabel(parent)
{
    // Without a focus policy, Space and Enter would not reach the label by tabbing or clicking.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void ClickableLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickableLabel::paintEvent(QPaintEvent *event)
{
    // The mark goes on last, over the label's content.
    QLabel::paintEvent(event);
    look::drawFocusMark(*this);
}
