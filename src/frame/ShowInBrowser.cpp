/*
 * Hands the document's file to the desktop as a file URL once it is known to exist.
 */
#include "frame/ShowInBrowser.h"

#include "frame/Reports.h"

#include <QFileInfo>
#include <QUrl>

namespace frame {

void ShowInBrowser(Module1 &m, Platform &platform)
{
    const QFileInfo page(m.DocPath);
    if (m.DocPath.isEmpty() || !page.isFile()) {
        ReportProblem(m, platform, QStringLiteral("No page to show in the browser: "), m.DocPath);
        return;
    }
    // Made absolute because DocPath may be relative to the current directory.
    if (!platform.openUrl(QUrl::fromLocalFile(page.absoluteFilePath())))
        ReportProblem(m, platform, QStringLiteral("When showing in browser: "), m.DocPath);
}

} // namespace frame
