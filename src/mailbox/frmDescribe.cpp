/*
 * Builds a window that shows two read-only line boxes side by side, the mail and the proposed
 * description, under a message that tells the result. Everything is filled in by the constructor
 * from the proposal. OK and Cancel only close the dialog with their result; nothing is stored
 * here.
 */
#include "mailbox/frmDescribe.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Makes one row of each line: the bytes go through cp1250::toUnicode and are joined with LF.
// Without wrapping and in a fixed font, rows and columns stay comparable between the two boxes.
// The parent owns the box.
QPlainTextEdit *linesBox(const QList<QByteArray> &lines, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QStringList text;
    for (const QByteArray &line : lines)
        text.append(cp1250::toUnicode(line));
    box->setPlainText(text.join(QLatin1Char('\n')));
    return box;
}
} // namespace

frmDescribe::frmDescribe(const QString &source, const QList<QByteArray> &mailLines,
                         const mailbox::Description &proposal, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Describe Mail Header"));
    resize(900, 520);
    // An empty mh means that there is no proposal; this chooses the message and whether OK can be
    // pressed.
    const bool found = !proposal.mh.isEmpty();
    lblMsg = new QLabel(this);
    lblMsg->setWordWrap(true);
    lblMsg->setTextFormat(Qt::PlainText); // header lines of the mail may hold markup
    // The source is put in last, so a "%1" within its name is not taken for a place to fill.
    lblMsg->setText(found ? QStringLiteral("Mail header description found from %1 transcript mail(s) of %2. "
                                           "OK stores it as the Mail Header (the previous one is kept as .bak).")
                                .arg(proposal.mails)
                                .arg(source)
                          : QStringLiteral("No description: ") + proposal.missing);
    // Mails left out are listed one to a line, with or without a proposal.
    for (const QString &mail : proposal.leftOut)
        lblMsg->setText(lblMsg->text() + QStringLiteral("\nLeft out ") + mail);
    txtMail = linesBox(mailLines, this);
    txtMH = linesBox(textfile::splitLines(proposal.mh), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setEnabled(found);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblMsg, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Mail read:"), this), 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Proposed Mail Header:"), this), 1, 1);
    layout->addWidget(txtMail, 2, 0);
    layout->addWidget(txtMH, 2, 1);
    // The mail's box gets three fifths of the stretch, the proposal's two.
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 3, 0, 1, 2);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}
