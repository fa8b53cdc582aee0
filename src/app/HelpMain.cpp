// ZorvikHelp: shows the notes carried at the end of its own executable file.
#include "frame/DesktopPlatform.h"
#include "frame/DesktopStart.h"
#include "viewer/Form1.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    const std::unique_ptr<QApplication> app = frame::StartDesktopApplication("ZorvikHelp", argc, argv);
    if (!app)
        return 1;
    DesktopPlatform platform;
    const QString self = ownExecutablePath(QCoreApplication::applicationDirPath(),
                                           QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    Form1 window(platform, self);
    if (!window.Form_Load())
        return 1; // no notes archive: the error has been shown
    window.show();
    return app->exec();
}
