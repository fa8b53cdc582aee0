#pragma once
// The joining window: lists the mail files, runs stage A to B and stage B to C
// with one click (simple view) or one at a time (advanced view), and on closing
// hands the last page made to the main window through DocPath.
#include "common/Module1.h"
#include "common/Platform.h"
#include "joining/DataLock.h"
#include "joining/Joining.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class PictureButton;
class LetterLabel;

// The middle of the main window's "Create P from &File": empties DocPath and shows
// the joining window modally. When it returns, DocPath names the last page made
// (in this or an earlier opening, as kept in state) or is still "". The caller asks
// about unsaved changes before and loads DocPath after. state must live as long as
// the program, so that the last page survives from one opening to the next. A list,
// when given, is shown as a sent file is (the files an import gives to join).
void CreatePFromFile(Module1 &m, Platform &platform, joining::JoiningState &state, QWidget *parent = nullptr,
                     const QByteArray &list = {});

class frmGetMail : public QDialog {
    Q_OBJECT
public:
    frmGetMail(Module1 &m, Platform &platform, joining::JoiningState &state, QWidget *parent = nullptr,
               const QByteArray &list = {});

    // Lists the A (0), B (1) or C (2) files of the data directory in txtA, giving
    // names with blanks an underscore for each blank on disk first.
    void ShowFiles(int Index);
    // Fills cmbMenu with the header ids and selects THIndex.
    void CreateMenu();

    PictureButton *imgEasy = nullptr;
    PictureButton *imgHelp = nullptr;
    PictureButton *imgAdvancedOff = nullptr;
    PictureButton *imgAdvancedOn = nullptr;
    LetterLabel *lblA[3] = {};
    PictureButton *imgA[2] = {};
    QComboBox *cmbMenu = nullptr;
    QLabel *lblMsg = nullptr;
    QPlainTextEdit *txtA = nullptr;

    QString PagePrefix;

protected:
    // Unload: every way of closing the window ends here.
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Load(const QByteArray &list);
    void cmbMenu_Click();
    void imgEasy_Click();
    void imgHelp_Click();
    void imgA_Click(int index);
    void imgAdvancedOff_Click();
    void imgAdvancedOn_Click();
    void lblA_MouseDown(int index, Qt::MouseButton button);

    // Runs one stage on the text of txtA and shows its outcome.
    void RunStage(int stage);
    // A stage's input from txtA and lblMsg, its callbacks showing its work here.
    joining::StageIO stageIO(int stage);
    joining::JoinChoices choicesShown() const;
    std::unique_ptr<joining::DataLock> lockForRun();
    void ShowStageResult(int stage, const joining::StageIO &io);
    void SetLetterColors(const QColor &a, const QColor &b, const QColor &c);

    Module1 &m_;
    Platform &platform_;
    joining::JoiningState &state_;
};
