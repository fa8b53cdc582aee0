#pragma once
// The template editor: one template file shown whole in a wrapping text box and
// stored back when the window closes, only after the user has edited it.
#include "common/Module1.h"
#include "common/Platform.h"

#include <QDialog>

class QPlainTextEdit;

// The five kinds of template the main window's menu opens in the editor.
enum class TemplateKind { MH, TH, TT, GH, GT, IH, IT };

// The click of a template menu entry: for TH, selects header thIndex (THIndex,
// SetTHPath) even when nothing is edited; sets EditPath, then shows the editor
// modally with the caption of that kind. A template that exists but cannot be
// read is reported and not opened, so that nothing unread is ever overwritten.
void EditTemplate(Module1 &m, Platform &platform, TemplateKind kind, int thIndex, QWidget *parent = nullptr);

// "Mail Header = ", "TH: ", "Transcript Trailer = ", "GG Header = ", "GG Trailer = ",
// "Index Header = ", "Index Trailer = ".
QString TemplateCaptionPrefix(TemplateKind kind);

class frmE : public QDialog {
    Q_OBJECT
public:
    // Reads EditPath into txtE. When the file exists but cannot be read, the
    // failure is reported and loaded() is false.
    frmE(Module1 &m, Platform &platform, QWidget *parent = nullptr);

    bool loaded() const { return loaded_; }

    QPlainTextEdit *txtE = nullptr;
    bool Changed = false;

protected:
    // Every way of closing (the close button, Escape) ends here: the text is
    // stored first, and the window stays open when that fails.
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Load();
    bool Store();

    Module1 &m_;
    Platform &platform_;
    bool loaded_ = false;
    bool loading_ = false;
};
