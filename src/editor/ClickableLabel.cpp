/*
 * Emits clicked on press, after QLabel has handled the event.
 */
#include "ClickableLabel.h"

#include <QMouseEvent>

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    Q_EMIT clicked(event->button());
}
