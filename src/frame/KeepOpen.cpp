#include "frame/KeepOpen.h"

#include <QEvent>
#include <QKeyEvent>

namespace look {

namespace {

// Sees the key after the focused control has passed it on, before the dialog's
// own handling would close the window.
class EscapeFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void ignoreEscape(QDialog *window)
{
    window->installEventFilter(new EscapeFilter(window));
}

} // namespace look
