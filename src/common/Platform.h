#pragma once
// Everything the platform does that would block or vary in a test: message boxes,
// the input box, the beep, modal windows, the clock, the locale and starting
// another program, and the files the joining works on. The desktop implementation lives with the windows; tests use a
// scripted fake that records what was shown.
#include "common/TextFile.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

class Platform {
public:
    enum class Icon { None, Information, Question, Warning, Critical };
    enum class Buttons { Ok, YesNo, YesNoCancel };
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~Platform() = default;

    // Message boxes carry the program's name as their title. defaultAnswer picks the
    // default button; Answer::Ok means the toolkit's usual default.
    virtual Answer messageBox(const QString &text, Icon icon, Buttons buttons, Answer defaultAnswer = Answer::Ok) = 0;
    // Returns an empty text when the user cancels.
    virtual QString inputBox(const QString &prompt, const QString &defaultAnswer) = 0;
    virtual void beep() = 0;
    // Shows the window modally and returns when it has closed.
    virtual void showModal(QWidget &window) = 0;
    virtual QDateTime now() = 0;
    virtual QLocale locale() = 0;
    // Starts a program without arguments and without waiting; on failure returns
    // false with the platform's error number and description.
    virtual bool startProgram(const QString &path, int &errorNumber, QString &errorText) = 0;
    // Opens the URL with the desktop's program for it (a file: URL of a page in the web
    // browser) without waiting; false when no program took it.
    virtual bool openUrl(const QUrl &url) = 0;

    // The files the joining stages, their log and their templates work on: the
    // disk, unless a directory held in memory is handed in (the fuzz targets).
    virtual const textfile::Files &files() { return textfile::disk(); }

    // The desktop's keyring, for the passwords of mail and web servers. key names
    // the account (an address without its password). readSecret gives nothing when
    // there is no keyring or no entry under key; the caller then asks with
    // passwordBox. A platform without a keyring keeps nothing.
    virtual std::optional<QByteArray> readSecret(const QString &key)
    {
        Q_UNUSED(key);
        return std::nullopt;
    }
    // False when no keyring took it (the secret is then kept nowhere).
    virtual bool storeSecret(const QString &key, const QByteArray &secret)
    {
        Q_UNUSED(key);
        Q_UNUSED(secret);
        return false;
    }
    virtual void forgetSecret(const QString &key) { Q_UNUSED(key); }
    // A one-line box whose typing is hidden; nothing when the user cancels.
    virtual std::optional<QByteArray> passwordBox(const QString &prompt)
    {
        Q_UNUSED(prompt);
        return std::nullopt;
    }
};
