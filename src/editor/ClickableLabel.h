#pragma once
// A label that tells when a mouse button goes down on it.
#include <QLabel>

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
