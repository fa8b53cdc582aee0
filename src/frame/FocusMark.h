#pragma once
// The visible mark of the control that has the keyboard focus: a frame in the
// desktop's highlight colour drawn over the control, so that a picture filling its
// button cannot hide it.
#include <QToolButton>

namespace look {
// Draws the mark on widget when it has the focus.
void drawFocusMark(QWidget &widget);
} // namespace look

// A picture button of the main window's toolbar that shows the focus mark.
class FocusToolButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};
