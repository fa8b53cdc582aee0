#pragma once
// The platform of the programs without a display (the command-line tools, the
// benchmarks, the fuzz targets): nothing is shown, asked or started. A message box
// takes its default answer (OK, or Yes where the toolkit's default is meant) and its
// text goes to onMessage; the input box is cancelled; the clock and the locale are
// the system's unless fixed; nothing is opened in a browser. Files are the disk's
// unless fileSystem is given a directory held in memory.
#include "common/Platform.h"

#include <functional>
#include <optional>

namespace frame {

class HeadlessPlatform final : public Platform {
public:
    std::function<void(const QString &text)> onMessage;
    int boxes = 0; // message boxes raised so far
    std::optional<QDateTime> fixedClock;
    std::optional<QLocale> fixedLocale;
    textfile::Files fileSystem; // the disk unless a directory in memory is handed in

    // A platform whose clock stands still at when, in the given locale.
    static HeadlessPlatform standingStill(const QDateTime &when, const QLocale &locale)
    {
        HeadlessPlatform platform;
        platform.fixedClock = when;
        platform.fixedLocale = locale;
        return platform;
    }

    Answer messageBox(const QString &text, Icon, Buttons buttons, Answer defaultAnswer) override
    {
        ++boxes;
        if (onMessage)
            onMessage(text);
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        return defaultAnswer == Answer::Ok ? Answer::Yes : defaultAnswer;
    }
    QString inputBox(const QString &, const QString &) override { return QString(); }
    void beep() override {}
    void showModal(QWidget &) override {}
    QDateTime now() override { return fixedClock.value_or(QDateTime::currentDateTime()); }
    QLocale locale() override { return fixedLocale.value_or(QLocale::system()); }
    bool startProgram(const QString &, int &errorNumber, QString &errorText) override
    {
        errorNumber = 0;
        errorText.clear();
        return false;
    }
    bool openUrl(const QUrl &) override { return false; }
    const textfile::Files &files() override { return fileSystem; }
};

} // namespace frame
