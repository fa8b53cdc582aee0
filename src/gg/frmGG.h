#pragma once
// "Convert from GG": shows the probable speakers of the GG input GGPath for the user
// to correct (one name per line, optionally followed by blanks and an alias), lets
// the file label choose another input, and on OK appends the converted page lines
// to DocPath and closes.
#include "common/Module1.h"
#include "common/Platform.h"
#include "gg/GGConversion.h"

#include "frame/ClickableLabel.h"

#include <QDialog>
#include <QLabel>

class QPlainTextEdit;
class QPushButton;

// A label that acts on a click of the left mouse button, or on Space or Enter when it
// has the keyboard focus.
class frmGG : public QDialog {
    Q_OBJECT
public:
    frmGG(Module1 &m, Platform &platform, QWidget *parent = nullptr);

    ClickableLabel *lblFile;
    QPlainTextEdit *txtN;
    QPushButton *cmdOK;

    // The load step: caption, file label and the name list of GGPath.
    // Throws textfile::FileFailure when the input cannot be read.
    void FormLoad();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFile();
    void LoadFile();
    void chooseFile();
    void convert();

    Module1 &m_;
    Platform &platform_;
    gg::GGTags tags_;
    QList<gg::Speaker> Speakers;
};
