#pragma once
// The file chooser: the user picks a file of the current directory from a list or
// types a name. The caller hands a name in through ChosenFile and the pattern of the
// names to list through ChooserPattern; whichever way the window is closed, the name
// box with its outer blanks removed is the answer, left in ChosenFile.
#include "common/Module1.h"
#include "common/Platform.h"

#include <QDialog>
#include <QLocale>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

class frmFile : public QDialog {
    Q_OBJECT
public:
    explicit frmFile(Module1 &m, QWidget *parent = nullptr);

    QLineEdit *txtA;
    QPushButton *cmdClear;
    QListWidget *fleA;
    QPushButton *cmdAll;

    // The wildcard pattern fleA lists now.
    const QString &pattern() const { return pattern_; }

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setPattern(const QString &pattern);
    void entrySelected();
    void toggleAll();

    Module1 &m_;
    QString pattern_;
};

// The names of the files of dir that match the wildcard pattern (several patterns
// separated by ";"; "*.*" means every file), letter case ignored, hidden and system
// files left out, in alphabetical order for people: as the locale collates names,
// without regard to case, numbers by their value ("A-2" before "A-10").
QStringList ListMatchingFiles(const QString &dir, const QString &pattern, const QLocale &locale = QLocale());

// The calling protocol: offers a name with a pattern, shows the chooser modally and
// returns the answer (also left in ChosenFile).
QString ChooseFile(Module1 &m, Platform &platform, QWidget *parent, const QString &offer, const QString &pattern);

// A click on the main window's file label: unless possiblySaveFile reports a cancel,
// offers DocPath with "*.html", sets DocPath to the answer and calls fileLoad (which
// may throw textfile::FileFailure). Failures are reported as "When loading file: ".
void ChooseDocument(Module1 &m, Platform &platform, QWidget *parent, const std::function<bool()> &possiblySaveFile,
                    const std::function<void()> &fileLoad);
