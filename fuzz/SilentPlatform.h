#pragma once
// A platform for fuzz targets: every box is answered at once with its default
// (OK, Yes), nothing is shown, the clock stands still. It counts the boxes so a
// target can tell whether a report was raised.
#include "common/Platform.h"

class SilentPlatform final : public Platform {
public:
    int boxes = 0;

    Answer messageBox(const QString &, Icon, Buttons buttons, Answer) override
    {
        ++boxes;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
    QString inputBox(const QString &, const QString &) override { return {}; }
    void beep() override {}
    void showModal(QWidget &) override {}
    QDateTime now() override { return QDateTime(QDate(2005, 1, 3), QTime(20, 15, 7)); }
    QLocale locale() override { return QLocale(QLocale::English, QLocale::UnitedStates); }
    bool startProgram(const QString &, int &errorNumber, QString &errorText) override
    {
        errorNumber = 0;
        errorText.clear();
        return false;
    }
    bool openUrl(const QUrl &) override { return false; }
};
