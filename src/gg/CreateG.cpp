/*
 * Builds a page from three pieces in a fixed order: header template, converted conversation,
 * trailer template; then has it loaded. CreateGC first stores the clipboard's text as the input
 * file and then takes the same path.
 */
#include "gg/CreateG.h"

#include "common/TextFile.h"
#include "common/WidgetText.h"
#include "frame/Reports.h"
#include "gg/frmGG.h"
#include "templates/Templates.h"

#include <QClipboard>
#include <QGuiApplication>

void CreateG(Module1 &m, Platform &platform, QWidget *parent, const std::function<void()> &fileLoad)
{
    try {
        if (templates::ConfirmNewFile(platform, m.DocPath))
            return;
        m.DateText = platform.now().date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        {
            // Truncate discards the old page. The block closes the file before the window opens
            // the same path to append to it.
            textfile::OutputFile page(m.DocPath, textfile::OutputFile::Truncate);
            templates::CopyTemplate(m, m.GHPath, page);
            page.close();
        }
        {
            frmGG window(m, platform, parent);
            window.FormLoad();
            // How the window was closed is not examined: without OK the page holds just header and
            // trailer.
            platform.showModal(window);
        }
        {
            textfile::OutputFile page(m.DocPath, textfile::OutputFile::Append);
            templates::CopyTemplate(m, m.GTPath, page);
            page.close();
        }
        fileLoad();
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When creating G: "),
                           m.GGPath + QStringLiteral("\r\n") + m.DocPath, failure);
    }
}

void CreateGC(Module1 &m, Platform &platform, QWidget *parent, const std::function<void()> &fileLoad)
{
    try {
        const QByteArray text = widgettext::fromWidget(QGuiApplication::clipboard()->text());
        if (textfile::trimBlanks(text).isEmpty()) {
            platform.messageBox(QStringLiteral("No text in Clipboard"), Platform::Icon::Question,
                                Platform::Buttons::Ok);
            return;
        }
        QString name = QStringLiteral("gg.txt");
        if (templates::ConfirmNewFile(platform, name))
            return;
        m.GGPath = name;
        textfile::replaceFile(m.GGPath, text + textfile::CRLF);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When creating GC: "), m.DocPath, failure);
        return;
    }
    // CreateG asks its own question about DocPath; if that ends the command, gg.txt has already
    // been replaced.
    CreateG(m, platform, parent, fileLoad);
}
