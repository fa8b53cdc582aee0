#pragma once
// "Receive text": builds a page from transcript pieces copied one by one into the
// clipboard. Opening writes the selected transcript header into DocPath; each click
// on imgA joins the clipboard's piece to the page and logs it in txtM; closing
// deletes the piece file and appends the transcript trailer.
#include "common/Module1.h"
#include "common/Platform.h"
#include "common/TextFile.h"
#include "joining/ManualJoin.h"

#include <QDialog>

#include <optional>

class QPlainTextEdit;
class QToolButton;

class frmR : public QDialog {
    Q_OBJECT
public:
    frmR(Module1 &m, Platform &platform, QWidget *parent = nullptr);

    QToolButton *imgA;
    QPlainTextEdit *txtM;

    // The load step: today's date, DocPath begun with the TH header.
    // Throws textfile::FileFailure; the window must not be shown then.
    void FormLoad();

    // The failure of the close step, if any, for the command to report.
    const std::optional<textfile::FileFailure> &closeFailure() const { return closeFailure_; }

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void takePiece();
    void closeStep();

    Module1 &m_;
    Platform &platform_;
    joining::ManualJoinState state_;
    QByteArray log_;
    bool closed_ = false;
    std::optional<textfile::FileFailure> closeFailure_;
};
