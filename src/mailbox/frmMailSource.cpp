#include "mailbox/frmMailSource.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmMailSource::frmMailSource(const QString &caption, const QString &prompt, const QString &offer, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setWordWrap(true);
    txtPath = new QLineEdit(offer, this);
    txtPath->setMinimumWidth(420);
    cmdFile = new QPushButton(QStringLiteral("&File..."), this);
    cmdFolder = new QPushButton(QStringLiteral("F&older..."), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblPrompt, 0, 0, 1, 3);
    layout->addWidget(txtPath, 1, 0);
    layout->addWidget(cmdFile, 1, 1);
    layout->addWidget(cmdFolder, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 2, 0, 1, 3);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdFile, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), path());
        if (!chosen.isEmpty())
            txtPath->setText(chosen);
    });
    connect(cmdFolder, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), path());
        if (!chosen.isEmpty())
            txtPath->setText(chosen);
    });
}

QString frmMailSource::path() const
{
    return txtPath->text().trimmed();
}
