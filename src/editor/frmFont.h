#pragma once
// The font dialog: face, style and character set of the font of the text box in
// use. OK applies the choice; closing the dialog any other way changes nothing.
#include "common/Platform.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class frmMain;

class frmFont : public QDialog {
    Q_OBJECT
public:
    // Fills the lists from the font of main's text box in use.
    frmFont(frmMain &main, Platform &platform);

    void cmdOK_Click();
    void Image1_Click();

    // The character set number at the start of a text: leading blanks skipped, a
    // fraction taken to the nearest whole number, 0 when no number begins it.
    static double leadingNumber(const QString &text);

    // The face names of the font families the screen offers: each once, under its
    // plain name (the database tags a family that several foundries make, as in
    // "Nimbus Sans [urw]", which no stored face name would equal), sorted without
    // regard to letter case.
    static QStringList screenFaces(const QStringList &families);

    QListWidget *lstBi;
    QToolButton *Image1;
    QPushButton *cmdOK;
    QLabel *Label1;
    QLineEdit *txtCharset;
    QListWidget *lstA;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    frmMain &main_;
    Platform &platform_;
};
