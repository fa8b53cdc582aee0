#pragma once
// A clickable picture drawn from an SVG resource, scaled to the button's size.
// Being a button, it is reachable by keyboard and tells assistive tools its name.
#include <QAbstractButton>
#include <QSvgRenderer>

class PictureButton : public QAbstractButton {
    Q_OBJECT
  public:
    PictureButton(const QString &resource, const QString &accessibleName, QWidget *parent = nullptr);

    bool pictureLoaded() const { return renderer_.isValid(); }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QSvgRenderer renderer_;
};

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
