#pragma once
// The real platform: Qt message boxes and input box, the system beep, modal
// windows, the system clock and locale, and detached processes.
#include "common/Platform.h"

#include <QString>

#include <utility>

class DesktopPlatform final : public Platform {
public:
    // title: the caption of the message and input boxes, the program's name.
    explicit DesktopPlatform(QString title = QStringLiteral("Zorvik")) : title_(std::move(title)) {}

    Answer messageBox(const QString &text, Icon icon, Buttons buttons, Answer defaultAnswer) override;
    QString inputBox(const QString &prompt, const QString &defaultAnswer) override;
    void beep() override;
    void showModal(QWidget &window) override;
    QDateTime now() override;
    QLocale locale() override;
    bool startProgram(const QString &path, int &errorNumber, QString &errorText) override;
    bool openUrl(const QUrl &url) override;
    std::optional<QByteArray> readSecret(const QString &key) override;
    bool storeSecret(const QString &key, const QByteArray &secret) override;
    void forgetSecret(const QString &key) override;
    std::optional<QByteArray> passwordBox(const QString &prompt) override;

private:
    QString title_;
};
