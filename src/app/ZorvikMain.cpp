// Zorvik: the chat transcript editor and page maker.
#include "app/Jobs.h"
#include "common/Module1.h"
#include "editor/frmMain.h"
#include "frame/DesktopPlatform.h"
#include "frame/DesktopStart.h"

#include <QApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {
const char kUsage[] = "Usage: Zorvik [PATH]\n"
                      "\n"
                      "Edits chat pages and builds them from transcript mails, clipboard pieces and\n"
                      "GG conversations.\n"
                      "\n"
                      "PATH, when given, is one file or directory; blanks inside it belong to it.\n"
                      "  page.html or page.htm   the page is loaded into the editor; its directory\n"
                      "                          becomes the data directory\n"
                      "  mail.txt                the mail file is handed to the joining window\n"
                      "  directory/              that directory becomes the data directory\n"
                      "Without PATH the data directory is the subdirectory D of the start directory,\n"
                      "and the templates and settings are kept in the start directory.\n"
                      "\n"
                      "  --help       show this text and end\n"
                      "  --version    show the program's name and version and end\n";
}

int main(int argc, char *argv[])
{
    // The two options answer without a display.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Zorvik %s\n", ZORVIK_VERSION);
        return 0;
    }

    const std::unique_ptr<QApplication> app = frame::StartDesktopApplication("Zorvik", argc, argv);
    if (!app)
        return 1;
    QApplication::setApplicationName(QStringLiteral("Zorvik"));
    QApplication::setApplicationVersion(QStringLiteral(ZORVIK_VERSION));

    // The whole command line after the program's name is one path; quotes around
    // it are taken off by the start-up.
    const QString argument = QApplication::arguments().mid(1).join(QLatin1Char(' '));

    DesktopPlatform platform;
    Module1 module1;
    joining::JoiningState joining;
    frmMain window(module1, platform, QDir::toNativeSeparators(QApplication::applicationDirPath()));
    // Wired before the load step, which may open the joining window for a mail file.
    WireJobs(window, module1, platform, joining);
    window.Form_Load(argument);
    window.show();
    return app->exec();
}
