/*
 * Runs the receive window, then loads and saves the page; a failure on the way is reported and
 * ends the command before the save.
 */
#include "joining/CreateP.h"

#include "frame/Reports.h"
#include "joining/frmR.h"
#include "templates/Templates.h"

void CreateP(Module1 &m, Platform &platform, QWidget *parent, const std::function<void()> &fileLoad,
             const std::function<void()> &save)
{
    try {
        if (templates::ConfirmNewFile(platform, m.DocPath))
            return;
        frmR window(m, platform, parent);
        window.FormLoad();
        platform.showModal(window);
        // Rethrown once the modal window has returned, so it gets the same report and nothing is
        // loaded.
        if (window.closeFailure())
            throw *window.closeFailure();
        fileLoad();
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When creating P: "), m.DocPath, failure);
        return;
    }
    save();
}
