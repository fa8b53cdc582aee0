#pragma once
// The proposed mail header description beside the lines of the mail it was found
// from. OK stores the proposal as the mail header description; without a proposal
// the window says what the mail does not show, and OK stays disabled.
#include "mailbox/DescribeHeader.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmDescribe : public QDialog {
    Q_OBJECT
public:
    frmDescribe(const QString &source, const QList<QByteArray> &mailLines, const mailbox::Description &proposal,
                QWidget *parent = nullptr);

    QLabel *lblMsg;
    QPlainTextEdit *txtMail;
    QPlainTextEdit *txtMH;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
};
