#pragma once
// Asks for a mailbox (an mbox file or a Maildir directory) or a saved mail file:
// a path box offered with the remembered mailbox, buttons that browse for a file or
// a folder, OK and Cancel. The answer is the path box, without its outer blanks,
// when the window was closed with OK.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmMailSource : public QDialog {
    Q_OBJECT
public:
    frmMailSource(const QString &caption, const QString &prompt, const QString &offer, QWidget *parent = nullptr);

    QLabel *lblPrompt;
    QLineEdit *txtPath;
    QPushButton *cmdFile;
    QPushButton *cmdFolder;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

    QString path() const;
};
