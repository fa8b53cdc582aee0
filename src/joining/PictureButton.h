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
