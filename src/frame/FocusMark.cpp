/*
 * Draws the focus frame over a widget, from within its paint event.
 */
#include "frame/FocusMark.h"

#include <QPainter>

namespace look {

void drawFocusMark(QWidget &widget)
{
    if (!widget.hasFocus())
        return;
    QPainter painter(&widget);
    QPen pen(widget.palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The pen is 2 wide and centred on its line, so an inset of 1 keeps the frame inside the
    // widget.
    painter.drawRect(QRectF(widget.rect()).adjusted(1, 1, -1, -1));
}

} // namespace look

void FocusToolButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    look::drawFocusMark(*this);
}
