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
    const QString self = ownExecutablePath(QCoreApplication::applicationDirPath(),
                                           QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // The viewer's boxes carry its own name, as its window does.
    DesktopPlatform platform(programName(self));
    Form1 window(platform, self);
    if (!window.Form_Load())
        return 1; // no notes archive: the error has been shown
    window.show();
    return app->exec();
}
