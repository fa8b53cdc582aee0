#pragma once
// A scripted platform for tests: answers message and input boxes from queues,
// hands modal windows to the test, keeps a fixed clock and locale, and records
// everything shown.
#include "common/Platform.h"

#include <QList>
#include <QMap>
#include <QQueue>

#include <functional>

class FakePlatform final : public Platform {
public:
    struct Shown {
        QString text;
        Icon icon;
        Buttons buttons;
        Answer defaultAnswer;
    };

    QList<Shown> messages;
    QQueue<Answer> answers;       // next answers; when empty, Ok / Yes
    QStringList prompts;          // input box prompts shown
    QStringList defaults;         // their default answers
    QQueue<QString> inputAnswers; // when empty, the box is cancelled (empty answer)
    int beeps = 0;
    // Each modal window shown takes the next handler; it acts on the window and closes it.
    QQueue<std::function<void(QWidget &)>> modalHandlers;
    QList<QWidget *> modalWindows;
    QDateTime clock{QDate(2005, 1, 3), QTime(20, 15, 7)};
    QLocale loc{QLocale::English, QLocale::UnitedStates};
    QStringList started;
    // Called as each message box shows, to look at the windows behind it.
    std::function<void(const Shown &)> onMessage;
    bool startSucceeds = true;
    QList<QUrl> openedUrls;
    bool openUrlSucceeds = true;

    Answer messageBox(const QString &text, Icon icon, Buttons buttons, Answer defaultAnswer) override;
    QString inputBox(const QString &prompt, const QString &defaultAnswer) override;
    void beep() override { ++beeps; }
    void showModal(QWidget &window) override;
    QDateTime now() override { return clock; }
    QLocale locale() override { return loc; }
    bool startProgram(const QString &path, int &errorNumber, QString &errorText) override;
    bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        return openUrlSucceeds;
    }

    // The keyring: absent unless keyringPresent; its entries by key.
    bool keyringPresent = false;
    QMap<QString, QByteArray> keyring;
    QStringList passwordPrompts;                       // password boxes shown
    QQueue<std::optional<QByteArray>> passwordAnswers; // when empty, the box is cancelled

    std::optional<QByteArray> readSecret(const QString &key) override
    {
        if (!keyringPresent || !keyring.contains(key))
            return std::nullopt;
        return keyring.value(key);
    }
    bool storeSecret(const QString &key, const QByteArray &secret) override
    {
        if (!keyringPresent)
            return false;
        keyring.insert(key, secret);
        return true;
    }
    void forgetSecret(const QString &key) override { keyring.remove(key); }
    std::optional<QByteArray> passwordBox(const QString &prompt) override
    {
        passwordPrompts.append(prompt);
        return passwordAnswers.isEmpty() ? std::nullopt : passwordAnswers.dequeue();
    }

    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
};
