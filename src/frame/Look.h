#pragma once
// The colours and fonts of the windows and the one way they are applied.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace look {
// RGB, red first.
inline const QColor kLightPeach{0xFF, 0xE0, 0xC0};
inline const QColor kOrange{0xFF, 0xC0, 0x80};
inline const QColor kLightYellow{0xFF, 0xFF, 0xC0};
inline const QColor kYellow{0xFF, 0xFF, 0x80};
inline const QColor kLightGreen{0xC0, 0xFF, 0xC0};
inline const QColor kLightCyan{0xC0, 0xFF, 0xFF};
inline const QColor kLightRed{0xFF, 0xC0, 0xC0};

// The back colour of a window, label, list, text box or button.
inline void setBackColor(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

inline QColor backColor(const QWidget *w)
{
    return w->palette().color(QPalette::Window);
}

// The text colour of a label.
inline void setTextColor(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}

// The fixed-pitch face of the text boxes and lists, at its design size in points.
inline QFont fixedFont(qreal points)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    return font;
}

// A face of the labels and buttons at its design size, with the kind of face that
// stands in for it where the face itself is missing.
inline QFont designFont(const QString &face, qreal points, QFont::StyleHint hint = QFont::AnyStyle)
{
    QFont font(face);
    font.setStyleHint(hint);
    font.setPointSizeF(points);
    return font;
}
} // namespace look
