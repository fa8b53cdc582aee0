#pragma once
// A letter of the joining window that tells which mouse button went down on it.
#include <QLabel>

class LetterLabel : public QLabel {
    Q_OBJECT
public:
    LetterLabel(int index, const QString &caption, QWidget *parent = nullptr);

Q_SIGNALS:
    void mouseDown(int index, Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int index_;
};
