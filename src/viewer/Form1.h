#pragma once
// The notes viewer's window: the note titles on the left, the selected note's
// title and text on the right. The notes come from the archive at the end of the
// viewer's own executable file, read once while the window loads.
#include "common/Platform.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // exePath is the viewer's own executable file; its name gives the window title.
    Form1(Platform &platform, const QString &exePath, QWidget *parent = nullptr);

    // Reads the notes and shows the first one. Returns false when the file carries
    // no archive: the error has been shown and the program must end without
    // showing the window. Any other load failure is shown as a warning and the
    // window opens with the notes read before it.
    bool Form_Load();

    QListWidget *lstN;
    QLineEdit *txtT;
    QPlainTextEdit *txtA;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void lstN_Click();
    void Form_Resize();

    Platform &platform_;
    QString exePath_;
    QList<QByteArray> NoteTexts;
};

// The file name of the executable without the platform's executable extension.
QString programName(const QString &exePath);

// The viewer's own file: the program directory, a separator unless it already
// ends in one (a drive or file-system root), and the executable's file name.
QString ownExecutablePath(const QString &programDir, const QString &exeFileName);
