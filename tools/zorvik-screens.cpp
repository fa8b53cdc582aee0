// zorvik-screens: takes the pictures of the README from the program's own windows.
// It copies the sample data to a scratch directory, starts the main window there
// as Zorvik starts without an argument, chooses the File menu entries one by one
// and saves every window it meets with QWidget::grab() as a PNG file.
//
// Usage: zorvik-screens EXAMPLES_DIR OUTPUT_DIR ZORVIKHELP
// Run it with QT_QPA_PLATFORM=offscreen; `make screenshots` does.
#include "app/Jobs.h"
#include "common/Cp1250.h"
#include "common/Module1.h"
#include "common/Platform.h"
#include "editor/frmFile.h"
#include "editor/frmFont.h"
#include "editor/frmMain.h"
#include "frame/ClickableLabel.h"
#include "gg/frmGG.h"
#include "joining/PictureButton.h"
#include "joining/frmGetMail.h"
#include "joining/frmR.h"
#include "templates/frmE.h"
#include "viewer/Form1.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QQueue>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>

#include <cstdio>
#include <functional>

namespace {

QString outputDir;
int failures = 0;

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Lets the window settle (layout, polish, first paint) before it is grabbed.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void save(const QPixmap &picture, const QString &name)
{
    const QString path = outputDir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (picture.isNull() || !picture.save(path, "PNG")) {
        say(QStringLiteral("could not save ") + path);
        ++failures;
        return;
    }
    say(QStringLiteral("saved ") + path);
}

void shoot(QWidget &window, const QString &name)
{
    settle();
    save(window.grab(), name);
}

// The desktop seam, scripted: every modal window goes to the next step of the
// script, which acts on it, grabs it and closes it; every question gets Yes.
class ScreenPlatform final : public Platform {
public:
    QQueue<std::function<void(QWidget &)>> steps;

    Answer messageBox(const QString &text, Icon, Buttons buttons, Answer) override
    {
        say(QStringLiteral("message: ") + QString(text).replace(QLatin1Char('\n'), QLatin1String(" | ")));
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
    QString inputBox(const QString &prompt, const QString &) override
    {
        say(QStringLiteral("input box: ") + prompt);
        return QString();
    }
    void beep() override {}
    void showModal(QWidget &window) override
    {
        window.show();
        settle();
        if (steps.isEmpty()) {
            say(QStringLiteral("unexpected window: ") + window.windowTitle());
            ++failures;
        } else {
            steps.dequeue()(window);
        }
        window.close();
        settle();
    }
    // The sample chat ends on 15 December 2026; the pages made here carry that day.
    QDateTime now() override { return QDateTime(QDate(2026, 12, 15), QTime(21, 30, 0)); }
    QLocale locale() override { return QLocale(QLocale::English, QLocale::UnitedStates); }
    bool startProgram(const QString &path, int &errorNumber, QString &errorText) override
    {
        say(QStringLiteral("not started: ") + path);
        errorNumber = 0;
        errorText.clear();
        return true;
    }
    bool openUrl(const QUrl &url) override
    {
        say(QStringLiteral("not opened: ") + url.toString());
        return true;
    }
};

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(source, target)) {
            return false;
        }
    }
    return true;
}

template <typename T> T &as(QWidget &window)
{
    auto *w = qobject_cast<T *>(&window);
    if (!w)
        qFatal("unexpected window %s", window.metaObject()->className());
    return *w;
}

// The main window with its File menu open under the picture, as one picture.
QPixmap withMenu(frmMain &main)
{
    QPixmap picture = main.grab();
    const QPoint at(main.imgFile->x(), main.imgFile->y() + main.imgFile->height());
    main.mnuFile->popup(main.mapToGlobal(at));
    settle();
    const QPixmap menu = main.mnuFile->grab();
    main.mnuFile->hide();
    QPainter painter(&picture);
    painter.drawPixmap(at, menu);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(QRect(at, menu.size()).adjusted(0, 0, -1, -1));
    return picture;
}

// A page as a web browser would show it, drawn by Qt's own HTML engine: a preview,
// not a window of the program.
void preview(const QString &page, const QString &name)
{
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("could not read ") + page);
        ++failures;
        return;
    }
    QTextBrowser browser;
    browser.setFrameShape(QFrame::NoFrame);
    browser.setHtml(cp1250::toUnicode(file.readAll()));
    browser.resize(640, 560);
    browser.show();
    shoot(browser, name);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("Usage: zorvik-screens EXAMPLES_DIR OUTPUT_DIR ZORVIKHELP\n", stderr);
        return 2;
    }
    const QString examples = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    outputDir = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString helpProgram = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    QDir().mkpath(outputDir);

    // A scratch directory of a fixed name, so that the pictures show the same paths
    // from one run to the next.
    const QString scratch = QDir::tempPath() + QStringLiteral("/zorvik-screens");
    QDir(scratch).removeRecursively();
    const QString start = scratch + QStringLiteral("/Czat");
    if (!copyTree(examples, start)) {
        say(QStringLiteral("could not copy ") + examples);
        return 1;
    }
    QDir::setCurrent(start);

    ScreenPlatform platform;
    Module1 module1;
    joining::JoiningState joining;
    frmMain main(module1, platform, QFileInfo(helpProgram).absolutePath());
    WireJobs(main, module1, platform, joining);
    main.Form_Load(QString());
    main.show();
    shoot(main, QStringLiteral("main"));
    settle();
    save(withMenu(main), QStringLiteral("file-menu"));

    // The template editor on the mail header description.
    platform.steps.enqueue([](QWidget &w) { shoot(as<frmE>(w), QStringLiteral("template-editor")); });
    main.mnuFileMH->trigger();

    // The font dialog.
    platform.steps.enqueue([](QWidget &w) { shoot(as<frmFont>(w), QStringLiteral("font")); });
    main.imgFont->click();

    // The file chooser, opened by the file label.
    platform.steps.enqueue([](QWidget &w) { shoot(as<frmFile>(w), QStringLiteral("file-chooser")); });
    Q_EMIT main.lblFile->clicked();

    // Automatic joining: the bear, then the advanced view over the report.
    platform.steps.enqueue([](QWidget &w) {
        auto &window = as<frmGetMail>(w);
        shoot(window, QStringLiteral("joining-start"));
        window.imgEasy->click();
        window.imgAdvancedOff->click();
        shoot(window, QStringLiteral("joining"));
    });
    main.mnuFileCreatePF->trigger();
    shoot(main, QStringLiteral("main-joined"));
    preview(module1.DocPath, QStringLiteral("page"));

    // GG conversion into a page of its own.
    module1.DocPath = QStringLiteral("gg.html");
    platform.steps.enqueue([](QWidget &w) {
        auto &window = as<frmGG>(w);
        // An alias for the second speaker: the page shows it instead of the name.
        QTextCursor end(window.txtN->document());
        end.movePosition(QTextCursor::Start);
        end.movePosition(QTextCursor::Down);
        end.movePosition(QTextCursor::EndOfLine);
        window.txtN->setTextCursor(end);
        window.txtN->insertPlainText(QStringLiteral(" Piotr W."));
        shoot(window, QStringLiteral("gg"));
        window.cmdOK->click();
    });
    main.mnuFileCreateGF->trigger();
    shoot(main, QStringLiteral("main-gg"));

    // Manual joining: one piece taken from the clipboard.
    module1.DocPath = QStringLiteral("reczny.html");
    QApplication::clipboard()->setText(
        QStringLiteral("<font color=#c00000><b>Ania:</b></font> Dzie\u0144 dobry!<br>\n"
                       "<font color=#0000c0><b>Piotrek:</b></font> Cze\u015b\u0107 :)<br>\n"));
    platform.steps.enqueue([](QWidget &w) {
        auto &window = as<frmR>(w);
        window.imgA->click();
        shoot(window, QStringLiteral("manual-joining"));
    });
    main.mnuFileCreateP->trigger();

    // The manual, at the note on the joining window.
    Form1 help(platform, helpProgram);
    if (!help.Form_Load()) {
        say(QStringLiteral("no manual in ") + helpProgram);
        ++failures;
    } else {
        for (int i = 0; i < help.lstN->count(); ++i) {
            if (help.lstN->item(i)->text().startsWith(QStringLiteral("22 ")))
                help.lstN->setCurrentRow(i);
        }
        // Wide enough for the manual's lines, as a reader would make it.
        help.resize(760, 440);
        help.show();
        shoot(help, QStringLiteral("manual"));
    }

    QDir::setCurrent(QDir::tempPath());
    QDir(scratch).removeRecursively();
    return failures == 0 ? 0 : 1;
}
