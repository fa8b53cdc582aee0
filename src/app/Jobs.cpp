/*
 * Binds File menu entries, the file label and the joining state's one-click hook to closures that
 * run the jobs. The closures hold references to the window, the shared state, the platform and the
 * joining state, so all four must outlive them. Jobs that bring a page into the editor end with
 * one of two loaders, which differ in who deals with a file that cannot be loaded.
 */
#include "app/Jobs.h"

#include "editor/frmFile.h"
#include "editor/frmMain.h"
#include "frame/Reports.h"
#include "frame/ShowInBrowser.h"
#include "gg/CreateG.h"
#include "joining/CreateP.h"
#include "joining/IndexPage.h"
#include "joining/frmGetMail.h"
#include "mailbox/MailJobs.h"
#include "publish/frmPublish.h"
#include "templates/frmE.h"

void WireJobs(frmMain &w, Module1 &m, Platform &platform, joining::JoiningState &joining)
{
    // Lets a FileFailure pass through to the job that calls it.
    const auto fileLoad = [&w] { w.FileLoad(); };
    // The closures below copy this local, since a reference to it would dangle once WireJobs
    // returns. The references it holds itself name the caller's objects and stay valid.
    const auto loadReported = [&] {
        try {
            w.FileLoad();
        } catch (const textfile::FileFailure &failure) {
            frame::ReportError(m, platform, QStringLiteral("When loading file: "), m.DocPath, failure);
        }
    };

    w.wireMenuEntry(w.mnuFileCreateP, [&, fileLoad] { CreateP(m, platform, &w, fileLoad, [&w] { w.imgA_Click(); }); });
    w.wireMenuEntry(w.mnuFileCreatePF, [&, loadReported] {
        // True stops the job, so the question comes before anything is joined or loaded.
        if (w.PossiblySaveFile())
            return;
        CreatePFromFile(m, platform, joining, &w);
        loadReported();
    });
    // The new A file goes to the joining window as a mail file given at start-up does,
    // with any earlier import that an interrupted run left unjoined.
    w.wireMenuEntry(w.mnuFileImportMails, [&, loadReported] {
        const QByteArray list = ImportMails(m, platform, &w);
        // The import has already run here: stopping skips only the joining and the load. An empty
        // list ends the job without the question.
        if (list.isEmpty() || w.PossiblySaveFile())
            return;
        CreatePFromFile(m, platform, joining, &w, list);
        loadReported();
    });
    w.wireMenuEntry(w.mnuFileDescribeMH, [&] { DescribeMailHeader(m, platform, &w); });
    w.wireMenuEntry(w.mnuFileCreateGF, [&, fileLoad] { CreateG(m, platform, &w, fileLoad); });
    w.wireMenuEntry(w.mnuFileCreateGC, [&, fileLoad] { CreateGC(m, platform, &w, fileLoad); });

    // Only the TH entries hand over an index of their own; the other kinds pass 0.
    w.wireMenuEntry(w.mnuFileMH, [&] { EditTemplate(m, platform, TemplateKind::MH, 0, &w); });
    w.wireTHEntries([&](int index) { EditTemplate(m, platform, TemplateKind::TH, index, &w); });
    w.wireMenuEntry(w.mnuFileTT, [&] { EditTemplate(m, platform, TemplateKind::TT, 0, &w); });
    w.wireMenuEntry(w.mnuFileGH, [&] { EditTemplate(m, platform, TemplateKind::GH, 0, &w); });
    w.wireMenuEntry(w.mnuFileGT, [&] { EditTemplate(m, platform, TemplateKind::GT, 0, &w); });

    // The index is a page the job makes: it comes into the editor as the others do.
    w.wireMenuEntry(w.mnuFileCreateIndex, [&, loadReported] {
        // The question is asked first, so a stopped job makes no page.
        if (w.PossiblySaveFile() || !joining::CreateIndexPage(m, platform))
            return;
        // Set before the load, whose error message names DocPath.
        m.DocPath = joining::IndexPageName();
        loadReported();
    });
    w.wireMenuEntry(w.mnuFileShowInBrowser, [&] {
        if (!w.PossiblySaveFile())
            frame::ShowInBrowser(m, platform);
    });
    w.wireMenuEntry(w.mnuFileIH, [&] { EditTemplate(m, platform, TemplateKind::IH, 0, &w); });
    w.wireMenuEntry(w.mnuFileIT, [&] { EditTemplate(m, platform, TemplateKind::IT, 0, &w); });

    w.wireMenuEntry(w.mnuFilePublish, [&] { PublishPages(m, platform, &w); });
    joining.afterOneClick = [&](QWidget *window) { return PublishAfterJoin(m, platform, window); };

    w.wireFileLabel([&, fileLoad] {
        // The save question goes along as a callback, so that ChooseDocument decides when to ask
        // it.
        ChooseDocument(
            m, platform, &w, [&w] { return w.PossiblySaveFile(); }, fileLoad);
    });
}
