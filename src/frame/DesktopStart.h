#pragma once
// What both programs do before their first window: make sure a display is there,
// join the desktop's menu entry (its name and icon) and give Qt's own dialog texts
// the desktop's language.
#include <QLocale>

#include <memory>

class QApplication;
class QCoreApplication;

namespace frame {

// The desktop entry the windows belong to (the .desktop file's name without
// ".desktop", also the icon's name).
inline constexpr char kDesktopId[] = "io.github.zorvik.Zorvik";

// The application, joined to the desktop entry and translated; or, when no window
// can be shown, nullptr after one line on standard error ("program: ...") instead
// of Qt's own messages and abort. The caller then ends with status 1.
std::unique_ptr<QApplication> StartDesktopApplication(const char *program, int &argc, char **argv);

// Loads Qt's own translation for the locale (qtbase_*.qm from Qt's translations
// directory) into the application; false when there is none for the locale.
bool InstallQtTranslations(QCoreApplication &app, const QLocale &locale);

} // namespace frame
