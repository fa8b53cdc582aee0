#include "frame/DesktopStart.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

// Outside any namespace, as the resource initialiser must be.
static void initDesktopResources()
{
    Q_INIT_RESOURCE(desktop);
}

namespace frame {

namespace {

const char *gProgram = "";
QtMessageHandler gPreviousHandler = nullptr;

bool isSet(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// While the platform plugin starts, its complaints about a display it cannot reach
// end in a fatal error; that becomes the one line and status 1.
void startMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s: cannot open a window: no usable display (DISPLAY=%s)\n", gProgram,
                     isSet("DISPLAY") ? std::getenv("DISPLAY") : "");
        std::fflush(stderr);
        std::_Exit(1);
    }
    // The plugin's own notes on a failing display come before the fatal error; they
    // are kept back, and anything else goes on as usual.
    if (QByteArray(context.category ? context.category : "").startsWith("qt.qpa"))
        return;
    if (gPreviousHandler)
        gPreviousHandler(type, context, text);
}

} // namespace

std::unique_ptr<QApplication> StartDesktopApplication(const char *program, int &argc, char **argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                     program);
        return nullptr;
    }
#endif
    gProgram = program;
    gPreviousHandler = qInstallMessageHandler(startMessages);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(gPreviousHandler);

    initDesktopResources();
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setWindowIcon(
        QIcon(QStringLiteral(":/desktop/") + QString::fromLatin1(kDesktopId) + QStringLiteral(".svg")));
    InstallQtTranslations(*app, QLocale());
    return app;
}

bool InstallQtTranslations(QCoreApplication &app, const QLocale &locale)
{
    // The application owns it.
    auto *translator = new QTranslator(&app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace frame
