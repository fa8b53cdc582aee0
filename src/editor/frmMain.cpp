/*
 * Runs the editor's main window: it builds the controls, loads and saves the document and carries
 * out the view, font and search commands. The document lives in doc_ as a row of portions, of
 * which the text box shows one at a time; the shown text is taken back into doc_ before another
 * portion replaces it and before a save. There are two text boxes, one wrapping and one not, and
 * CST is the index of the one in use. LoadingText is set while the program itself changes a box,
 * so that txtA_Change counts only the user's edits. Form_Load must run after construction, since
 * it fills the tables and settings the rest relies on.
 */
#include "editor/frmMain.h"

#include "frame/Look.h"

#include "common/Cp1250.h"
#include "common/Formats.h"
#include "common/TextFile.h"
#include "common/Twips.h"
#include "common/WidgetText.h"
#include "editor/Document.h"
#include "editor/frmFont.h"
#include "frame/ClickableLabel.h"
#include "frame/FocusMark.h"
#include "frame/ProgramInfo.h"
#include "frame/Reports.h"
#include "frame/Startup.h"
#include "templates/Templates.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>

#include <cerrno>
#include <cmath>
#include <new>

// Outside any namespace, as the resource initialiser must be.
static void initMainResources()
{
    // Registers the compiled-in resources behind the ":/main/" paths; when they sit in a static
    // library, the linker may leave them out without this call.
    Q_INIT_RESOURCE(main);
}

namespace {
using look::kLightGreen;
using look::kLightYellow;
using look::kOrange;
const QColor kPeach = look::kLightPeach;

// These measures are in twips and go through twips() before they reach a widget.
constexpr int kBarHeight = 480;
constexpr int kButtonSize = 384;
// Centres the pictures in the bar: (480 - 384) / 2 leaves 48 above and below.
constexpr int kButtonTop = (kBarHeight - kButtonSize) / 2;
constexpr int kLabelsLeft = 5340;
constexpr int kLabelHeight = 240;
constexpr int kColumnWidth = 615;
constexpr int kCountHeight = 255;

// The text of a size in points: no trailing zeros, the locale's decimal separator.
QString sizeText(const QLocale &locale, double points)
{
    // Counts in ten-thousandths of a point, the scale the settings file uses. 8.25 becomes 82500,
    // which splits into 8 and 2500 and, with the zeros cut, reads "8.25".
    const qint64 fixed = std::llround(points * 10000.0);
    QString text = QString::number(fixed / 10000);
    qint64 fraction = std::abs(fixed % 10000);
    if (fraction != 0) {
        // The padding keeps zeros right after the separator: 12.05 leaves a fraction of 500, which
        // must become "0500" and then "05", not "5".
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += locale.decimalPoint() + digits;
    }
    return text;
}

} // namespace

frmMain::frmMain(Module1 &m, Platform &platform, const QString &programDir, QWidget *parent)
    : QWidget(parent), m_(m), platform_(platform), programDir_(programDir)
{
    // Must come before buildControls, which makes its icons from resource paths.
    initMainResources();
    buildControls();
    buildMenu();
    buildKeys();
    resize(twips(12000), twips(9000));
}

frmMain::~frmMain() = default;

void frmMain::buildControls()
{
    // Only the window's own background: the text boxes keep the usual one.
    QPalette window = palette();
    window.setColor(QPalette::Window, kPeach);
    setPalette(window);
    setAutoFillBackground(true);

    imgOK = QIcon(QStringLiteral(":/main/smile.svg"));
    imgCh = QIcon(QStringLiteral(":/main/frown.svg"));
    imgWwPic[0] = QIcon(QStringLiteral(":/main/wrap.svg"));
    imgWwPic[1] = QIcon(QStringLiteral(":/main/nowrap.svg"));

    auto picture = [this](const QIcon &icon, const QString &tip, const QString &name, int left, int width) {
        auto *b = new FocusToolButton(this);
        b->setIcon(icon);
        b->setAutoRaise(true);
        // The pictures can be reached with the Tab key, but a mouse click on one leaves the focus
        // where it was, normally in the text.
        b->setFocusPolicy(Qt::TabFocus);
        b->setGeometry(twips(left), twips(kButtonTop), twips(width), twips(kButtonSize));
        b->setIconSize(QSize(twips(width) - 2, twips(kButtonSize) - 2));
        b->setToolTip(tip);
        b->setAccessibleName(name);
        return b;
    };
    const QString save = QStringLiteral("Save");
    imgA = picture(imgOK, save, save, 60, kButtonSize);
    imgFile = picture(QIcon(QStringLiteral(":/main/file.svg")), QString(), QStringLiteral("File"), 612, 624);
    imgFind = picture(QIcon(QStringLiteral(":/main/eye.svg")), QStringLiteral("Find"), QStringLiteral("Find"), 1404,
                      kButtonSize);
    const QString wrap = QStringLiteral("Word wrap");
    imgWw = picture(imgWwPic[0], wrap, wrap, 1970, kButtonSize);
    const QString down = QStringLiteral("Decrease font size");
    imgFontDown = picture(QIcon(QStringLiteral(":/main/hand_down.svg")), down, down, 2536, kButtonSize);
    const QString font = QStringLiteral("Set Font");
    imgFont = picture(QIcon(QStringLiteral(":/main/letters.svg")), font, font, 3102, kButtonSize);
    const QString up = QStringLiteral("Increase font size");
    imgFontUp = picture(QIcon(QStringLiteral(":/main/hand_up.svg")), up, up, 3668, kButtonSize);
    const QString help = QStringLiteral("Help");
    imgInfo = picture(QIcon(QStringLiteral(":/main/info.svg")), help, QStringLiteral("Program information"), 4234,
                      kButtonSize);
    imgHelp = picture(QIcon(QStringLiteral(":/main/help.svg")), help, help, 4800, kButtonSize);
    imgInfo->setAccessibleDescription(help);
    // Gives the save picture its first icon and spoken description, through the same method that
    // updates them later.
    showSavePicture();
    imgWw->setAccessibleDescription(QStringLiteral("Lines wrap"));

    lblDir = new QLabel(this);
    lblDir->setGeometry(twips(kLabelsLeft), 0, twips(12000 - kLabelsLeft), twips(kLabelHeight));
    lblDir->setAccessibleName(QStringLiteral("Data directory"));
    look::setBackColor(lblDir, kOrange);
    lblFile = new ClickableLabel(this);
    lblFile->setGeometry(twips(kLabelsLeft), twips(kLabelHeight), twips(12000 - kLabelsLeft), twips(kLabelHeight));
    lblFile->setAccessibleName(QStringLiteral("Document"));
    look::setBackColor(lblFile, kLightYellow);

    lblA = new QLabel(this);
    lblA->setGeometry(0, twips(kBarHeight), twips(kColumnWidth), twips(kCountHeight));
    lblA->setAlignment(Qt::AlignCenter);
    lblA->setToolTip(QStringLiteral("Number of loaded lines"));
    lblA->setAccessibleName(QStringLiteral("Number of loaded lines"));
    look::setBackColor(lblA, kLightGreen);

    lstA = new QListWidget(this);
    lstA->setGeometry(0, twips(kBarHeight + kCountHeight), twips(kColumnWidth),
                      twips(9000 - kBarHeight - kCountHeight));
    lstA->setAccessibleName(QStringLiteral("Portions"));
    lstA->setUniformItemSizes(true);
    look::setBackColor(lstA, kOrange);
    connect(lstA, &QListWidget::currentRowChanged, this, &frmMain::lstA_Click);

    // Both boxes lie on the same spot and share one change slot and one event filter; only their
    // wrapping differs. Box 0 wraps, box 1 does not, and imgWw_Click exchanges them.
    for (int i = 0; i < 2; ++i) {
        auto *box = new editor::TextBox(this);
        box->setGeometry(twips(kColumnWidth), twips(kBarHeight), twips(12000 - kColumnWidth), twips(9000 - kBarHeight));
        box->setFont(look::fixedFont(12));
        // The selection stays visible while the box has no focus.
        QPalette p = box->palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
        box->setPalette(p);
        box->installEventFilter(this);
        connect(box, &QPlainTextEdit::textChanged, this, &frmMain::txtA_Change);
        txtA[i] = box;
    }
    txtA[0]->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtA[0]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtA[0]->setAccessibleName(QStringLiteral("Text, lines wrap"));
    txtA[1]->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtA[1]->setAccessibleName(QStringLiteral("Text, lines do not wrap"));
    txtA[1]->hide();

    connect(imgA, &QToolButton::clicked, this, &frmMain::imgA_Click);
    // clicked() does not tell a mouse click from a key press, so the pointer's place decides: if
    // it is outside the picture, the keyboard must have been used.
    connect(imgFile, &QToolButton::clicked, this, [this] {
        // At the mouse pointer; opened from the keyboard, under the picture.
        showFileMenu(!imgFile->rect().contains(imgFile->mapFromGlobal(QCursor::pos())));
    });
    connect(imgFind, &QToolButton::clicked, this, &frmMain::imgFind_Click);
    connect(imgWw, &QToolButton::clicked, this, &frmMain::imgWw_Click);
    connect(imgFontDown, &QToolButton::clicked, this, &frmMain::imgFontDown_Click);
    connect(imgFont, &QToolButton::clicked, this, &frmMain::imgFont_Click);
    connect(imgFontUp, &QToolButton::clicked, this, &frmMain::imgFontUp_Click);
    connect(imgInfo, &QToolButton::clicked, this, &frmMain::imgInfo_Click);
    connect(imgHelp, &QToolButton::clicked, this, &frmMain::imgHelp_Click);
}

void frmMain::buildMenu()
{
    mnuFile = new QMenu(QStringLiteral("&File"), this);
    auto entry = [this](const QString &caption, bool enabled) {
        QAction *a = mnuFile->addAction(caption);
        a->setEnabled(enabled);
        return a;
    };
    // The job entries come alive when their job is wired (wireMenuEntry).
    mnuFileCreateP = entry(QStringLiteral("Create &P"), false);
    mnuFileCreatePF = entry(QStringLiteral("Create P from &File"), false);
    mnuFileCreateGF = entry(QStringLiteral("Create &G from File"), false);
    mnuFileCreateGC = entry(QStringLiteral("Create G from &Clipboard"), false);
    mnuFileD1 = mnuFile->addSeparator();
    mnuFileMH = entry(QStringLiteral("&MH - Mail Header"), false);
    mnuFileD2 = mnuFile->addSeparator();
    // The first of a variable group: CreateMenuTH renames this entry and adds the others behind
    // it, in front of mnuFileTT.
    mnuFileTH.append(entry(QStringLiteral("T&H - czat"), false));
    mnuFileTT = entry(QStringLiteral("T&T - Transcript Trailer"), false);
    mnuFileD4 = mnuFile->addSeparator();
    mnuFileGH = entry(QStringLiteral("GH - Gg H&eader"), false);
    mnuFileGT = entry(QStringLiteral("GT Gg T&railer"), false);
    mnuFileD5 = mnuFile->addSeparator();
    mnuFileExit = entry(QStringLiteral("E&xit"), true);
    // close() leads to closeEvent, so leaving by the menu also asks about unsaved changes.
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    // From the mailbox: entries of this program's own, after the program's list.
    mnuFileDMailbox = mnuFile->addSeparator();
    mnuFileImportMails = entry(QStringLiteral("Import Mails..."), false);
    mnuFileDescribeMH = entry(QStringLiteral("Describe Mail Header..."), false);

    mnuFilePublishSeparator = mnuFile->addSeparator();
    mnuFileCreateIndex = entry(QStringLiteral("Create I&ndex Page"), false);
    mnuFileShowInBrowser = entry(QStringLiteral("Show in &Browser"), false);
    mnuFileIndexTemplatesSeparator = mnuFile->addSeparator();
    mnuFileIH = entry(QStringLiteral("IH - Index Hea&der"), false);
    mnuFileIT = entry(QStringLiteral("IT - Index Trai&ler"), false);
    mnuFilePublishServerSeparator = mnuFile->addSeparator();
    mnuFilePublish = entry(QStringLiteral("P&ublish..."), false);
}

void frmMain::showFileMenu(bool underPicture)
{
    // popup() returns at once; the chosen entry's action runs later from the event loop.
    mnuFile->popup(underPicture ? imgFile->mapToGlobal(QPoint(0, imgFile->height())) : QCursor::pos());
}

void frmMain::buildKeys()
{
    // The keys every editor has. None of them is a Polish letter key: those are
    // claimed by the text boxes before any shortcut sees them (polishKey).
    auto key = [this](std::initializer_list<QKeyCombination> keys, auto handler) {
        auto *action = new QAction(this);
        QList<QKeySequence> sequences;
        for (const QKeyCombination k : keys)
            sequences.append(QKeySequence(k));
        action->setShortcuts(sequences);
        // The shortcut works whichever child of the window has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        // An action that is in no menu has a working shortcut only once it has been added to a
        // widget.
        addAction(action);
    };
    key({Qt::CTRL | Qt::Key_S}, [this] { imgA_Click(); });
    key({Qt::CTRL | Qt::Key_F}, [this] { imgFind_Click(); });
    key({QKeyCombination(Qt::Key_F3)}, [this] { FindNext(); });
    key({QKeyCombination(Qt::Key_F1)}, [this] { imgHelp_Click(); });
    // Through the same unsaved-changes question as closing the window.
    key({Qt::CTRL | Qt::Key_Q}, [this] { close(); });
    key({QKeyCombination(Qt::Key_F10), Qt::ALT | Qt::Key_F}, [this] { showFileMenu(true); });
}

// ---------------------------------------------------------------- load and unload

void frmMain::Form_Load(const QString &argument)
{
    // The order matters: the title, the paths and the settings file name are read from m_ by the
    // steps that follow, so m_ has to be set up first.
    frame::InitModule(m_);
    setWindowTitle(m_.ProgramTitle);
    frame::SetDirAndFiles(m_, platform_, argument, programDir_);
    lblDir->setText(formats::currentDirText());
    IniFileLoad();
    // FileLoad passes these tables to LoadDocument, and polishKey looks keys up in them, so they
    // are filled before any document is opened.
    editor::LoadCodes(Tables);
    // Runs after IniFileLoad so that the tooltip names the restored font.
    SetFontToolTip();
    CreateMenuTH();
    switch (frame::DispatchOnDocPath(m_)) {
    // FileLoad has already emptied the editor when it throws, so after the report the program goes
    // on with an empty window.
    case frame::StartAction::LoadPage: try { FileLoad();
        } catch (const textfile::FileFailure &error) {
            frame::ReportError(m_, platform_, QStringLiteral("When loading file: "), m_.DocPath, error);
        }
        break;
    case frame::StartAction::JoinSentFile:
        // Runs the joining window once it is wired; until then SentFile just waits.
        mnuFileCreatePF->trigger();
        break;
    case frame::StartAction::Nothing: break;
    }
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // True means "do not go on": the user cancelled, or the save failed. The settings are written
    // only once the window is sure to close.
    if (PossiblySaveFile()) {
        event->ignore();
        return;
    }
    IniFileWrite();
    event->accept();
}

// ---------------------------------------------------------------- settings

void frmMain::IniFileLoad()
{
    // The whole result is kept, not just the record, because IniFileWrite later asks it whether
    // the file may be written.
    settingsFile_ = frame::ReadSettingsFile(m_.IniPath);
    if (settingsFile_.state != frame::SettingsFile::State::Read)
        return;
    FontSettings_ = settingsFile_.record;
    // A record with something in Reserved is kept, but its font is not applied. IniFileWrite
    // empties the field, so the next record written does take effect.
    if (!FontSettings_.Reserved.isEmpty())
        return;
    QPlainTextEdit *box = txtA[CST];
    QFont font = box->font();
    // An empty name or size would leave no font at all: the design's stays then.
    if (!FontSettings_.FontName.isEmpty())
        font.setFamily(cp1250::toUnicode(FontSettings_.FontName));
    // Sizes are stored in ten-thousandths of a point: 97500 stands for 9.75.
    if (FontSettings_.FontSize > 0)
        font.setPointSizeF(double(FontSettings_.FontSize) / 10000.0);
    font.setBold(FontSettings_.FontBold);
    font.setItalic(FontSettings_.FontItalic);
    box->setFont(font);
    // The character set is kept per box, apart from the font, because QFont has no place for it.
    txtCharset_[CST] = FontSettings_.FontCharset;
}

void frmMain::IniFileWrite()
{
    if (!settingsFile_.writable())
        return;
    const QFont font = txtA[CST]->font();
    FontSettings_.Reserved.clear();
    // The face name is stored as code page 1250 bytes; IniFileLoad converts it back.
    FontSettings_.FontName = cp1250::fromUnicode(font.family());
    // Rounded rather than cut, so that a size just below its exact value is not stored one unit
    // too small. A font sized in pixels reports -1, and IniFileLoad passes over the negative
    // number that results.
    FontSettings_.FontSize = std::llround(font.pointSizeF() * 10000.0);
    FontSettings_.FontBold = font.bold();
    FontSettings_.FontItalic = font.italic();
    FontSettings_.FontCharset = static_cast<qint16>(txtCharset_[CST]);
    try {
        frame::WriteSettingsFile(m_.IniPath, FontSettings_);
    } catch (const textfile::FileFailure &) {
        // The program is closing; the font is simply not remembered this time.
    }
}

// ---------------------------------------------------------------- the document

QByteArray frmMain::boxText(int index) const
{
    // Converts the box's text to the byte form doc_ holds; lstA_Click makes the opposite
    // conversion when it shows a portion.
    return widgettext::fromWidget(txtA[index]->wholeText());
}

void frmMain::showSavePicture()
{
    imgA->setIcon(doc_.changed() ? imgCh : imgOK);
    imgA->setAccessibleDescription(doc_.changed() ? QStringLiteral("Unsaved changes")
                                                  : QStringLiteral("No unsaved changes"));
}

void frmMain::ClearAll()
{
    // doc_ is emptied before the list, so that a row number reported while the list clears is out
    // of range for lstA_Click. The text box is left alone here; FileLoad deals with it.
    doc_.clear();
    lstA->clear();
    lblA->setText(QString());
    showSavePicture();
}

void frmMain::FileLoad()
{
    // The old document is dropped before the new one is read, even if reading then fails. Callers
    // that may have unsaved changes must ask PossiblySaveFile first.
    ClearAll();
    auto emptyEditor = [this](const QString &label) {
        // Without the flag, clearing the box would reach txtA_Change and count as an edit by the
        // user.
        LoadingText = true;
        txtA[CST]->clear();
        LoadingText = false;
        lblFile->setText(label);
    };
    editor::LoadedDocument doc;
    try {
        doc = editor::LoadDocument(Tables, m_.DocPath);
    } catch (const textfile::FileFailure &) {
        // Nothing of another document may stay on show under this name.
        emptyEditor(m_.DocPath);
        // Passed on for the caller to report, as Form_Load does.
        throw;
    }
    // A missing file is not an error: the name is shown over an empty editor. The portion list
    // stays empty too, so Save finds nothing to write.
    if (!doc.exists) {
        emptyEditor(m_.DocPath);
        return;
    }
    // Built now because the label needs doc whole, and its portions are moved away below.
    const QString label = editor::FileLabelText(platform_.locale(), m_.DocPath, doc);
    if (doc.portions.isEmpty()) {
        // A file without lines: an empty editor rather than the text of the last one.
        emptyEditor(label);
        return;
    }
    lblFile->setText(label);
    // Has to happen before a row is selected, since lstA_Click looks the portion up in doc_. Of
    // doc, only lineCount may still be read after the move.
    doc_.load(std::move(doc.portions));
    QStringList numbers;
    numbers.reserve(doc_.portionCount());
    // Row i stands for portion i, but the user sees numbers from 1: row 0 reads "1".
    for (qsizetype i = 0; i < doc_.portionCount(); ++i)
        numbers.append(QString::number(i + 1));
    lstA->addItems(numbers);
    lblA->setText(QString::number(doc.lineCount));
    // The change of row calls lstA_Click, which puts the first portion into the box.
    lstA->setCurrentRow(0);
}

void frmMain::lstA_Click(int index)
{
    // The list reports -1 when no row is current.
    if (index < 0 || index >= doc_.portionCount())
        return;
    try {
        // Saves the edits of the portion on show into doc_; it must come before showText, which
        // overwrites them in the box.
        doc_.takeShown([this] { return boxText(CST); });
        LoadingText = true;
        txtA[CST]->showText(widgettext::toWidget(doc_.portion(index)));
        LoadingText = false;
        // Recorded only after the box holds the new text, so that running out of memory on the way
        // does not tie the old text to the new index.
        doc_.setShown(index);
    } catch (const std::bad_alloc &) {
        // The exception skipped the reset above; left set, the flag would make txtA_Change ignore
        // all later typing.
        LoadingText = false;
        frame::ReportError(m_, platform_, QStringLiteral("When loading text: "), QString::number(index),
                           textfile::FileFailure::fromErrno(ENOMEM));
    }
}

void frmMain::txtA_Change()
{
    if (LoadingText)
        return;
    // This runs at every edit, so the picture is renewed only when markEdited says so.
    if (doc_.markEdited())
        showSavePicture();
}

void frmMain::imgA_Click()
{
    Save();
}

bool frmMain::Save()
{
    // With no portions there is nothing to write, and that counts as success, so a command waiting
    // for the save goes on.
    if (lstA->count() == 0)
        return true;
    // The portion on show may hold edits that doc_ has not received yet; without this step they
    // would be missing from the file.
    doc_.takeShown([this] { return boxText(CST); });
    // The picture vanishes while the file is written. repaint() is needed because the event loop
    // does not run until the save is over.
    imgA->hide();
    repaint();
    try {
        editor::SaveDocument(Tables, m_.DocPath, doc_.portions());
    } catch (const textfile::FileFailure &error) {
        // Brought back before the message appears. markSaved is not reached, so the document still
        // counts as changed.
        imgA->show();
        frame::ReportError(m_, platform_, QStringLiteral("When writing file: "), m_.DocPath, error);
        return false;
    }
    doc_.markSaved();
    showSavePicture();
    imgA->show();
    return true;
}

// The answer tells the caller whether to stop, not whether a file was saved: false when nothing
// has changed, after No and after a successful save; true after Cancel and after a failed save.
bool frmMain::PossiblySaveFile()
{
    if (!doc_.changed())
        return false;
    switch (platform_.messageBox(QStringLiteral("Save changes?"), Platform::Icon::Question,
                                 Platform::Buttons::YesNoCancel)) {
    case Platform::Answer::Cancel: return true;
    case Platform::Answer::Yes:
        // A save that failed stops the command too, so the changes are not dropped
        // by what comes next; the user can still answer No.
        return !Save();
    default: return false;
    }
}

// ---------------------------------------------------------------- Polish keys

int frmMain::polishKey(const QKeyEvent &event) const
{
    const int key = event.key();
    // The key table is indexed from 0 to 255. Qt numbers special keys such as F1 and the arrows
    // far above that, so they are never looked up.
    if (key < 0 || key > 255)
        return 0;
    const Qt::KeyboardModifiers mods = event.modifiers();
    // The column of the table: Shift adds 1, Ctrl 2 and Alt 4, giving 0 to 7. Ctrl+Alt+A is looked
    // up at row 65, column 6.
    const int shift =
        (mods & Qt::ShiftModifier ? 1 : 0) + (mods & Qt::ControlModifier ? 2 : 0) + (mods & Qt::AltModifier ? 4 : 0);
    // 0 means the combination is not mapped; anything else is a code page 1250 character, which
    // eventFilter types.
    return Tables.KeyMap[key][shift];
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride before it tries the shortcuts. Accepting it makes the key arrive
    // as an ordinary KeyPress, so a mapped key passes through here twice.
    if ((watched == txtA[0] || watched == txtA[1]) &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (const int byte = polishKey(*key)) {
            // Claimed before any shortcut or menu sees it, then typed as a character.
            key->accept();
            // Typed on the second pass only; inserting on both would double the character. A
            // selection is replaced, as with normal typing.
            if (event->type() == QEvent::KeyPress)
                static_cast<QPlainTextEdit *>(watched)->insertPlainText(QString(cp1250::toUnicode(uchar(byte))));
            return true;
        }
        // An X keyboard sends Alt+X with the text "x", which the box would type: an
        // Alt key the table does not map types nothing (a shortcut on it still acts,
        // having had the key before this press).
        const Qt::KeyboardModifiers mods = key->modifiers();
        // Ctrl with Alt is let through because Windows reports AltGr that way, and AltGr types
        // real characters on many keyboards.
        if (event->type() == QEvent::KeyPress && (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) &&
            !key->text().isEmpty())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- view commands

void frmMain::imgWw_Click()
{
    // The switch copies the font, text and selection into the hidden box, then exchanges the two.
    // Both numbers are kept because CST changes on the way.
    const int old = CST;
    const int next = 1 - CST;
    // Filling one box and clearing the other both raise textChanged, which must not count as an
    // edit.
    LoadingText = true;
    try {
        txtA[old]->hide();
        txtA[next]->setFont(txtA[old]->font());
        txtCharset_[next] = txtCharset_[old];
        txtA[next]->showText(txtA[old]->wholeText());
        // Positions travel by way of the whole text: textPosition converts from the old box and
        // boxPosition to the new one. Anchor and position are carried over separately, so a
        // selection made backwards stays backwards.
        const QTextCursor from = txtA[old]->textCursor();
        QTextCursor to = txtA[next]->textCursor();
        to.setPosition(txtA[next]->boxPosition(txtA[old]->textPosition(from.anchor())));
        to.setPosition(txtA[next]->boxPosition(txtA[old]->textPosition(from.position())), QTextCursor::KeepAnchor);
        txtA[next]->setTextCursor(to);
        // Emptied only after the text and the selection have arrived in the other box.
        txtA[old]->clear();
        CST = next;
        imgWw->setIcon(imgWwPic[CST]);
        imgWw->setAccessibleDescription(CST == 0 ? QStringLiteral("Lines wrap") : QStringLiteral("Lines do not wrap"));
        txtA[CST]->show();
        txtA[CST]->ensureCursorVisible();
        txtA[CST]->setFocus();
    } catch (const std::bad_alloc &) {
        // The old box keeps the text and stays the one in use.
        txtA[next]->clear();
        txtA[old]->show();
        CST = old;
        // Needed before the early return, or later typing would not be noticed as a change.
        LoadingText = false;
        frame::ReportError(m_, platform_, QStringLiteral("When changing word wrap"), QString::number(next),
                           textfile::FileFailure::fromErrno(ENOMEM));
        return;
    }
    LoadingText = false;
}

void frmMain::imgFind_Click()
{
    const QString answer = platform_.inputBox(
        QStringLiteral("Enter a string to find in the current text\n(search starts at the current cursor position)"),
        FindText);
    // Cancelling or leaving the box blank keeps the previous search text.
    if (answer.isEmpty())
        return;
    FindText = answer;
    FindNext();
}

void frmMain::FindNext()
{
    // F3 before any search asks for the text first. imgFind_Click calls back only with a text that
    // is not empty, so the two methods cannot call each other endlessly.
    if (FindText.isEmpty()) {
        imgFind_Click();
        return;
    }
    editor::TextBox *box = txtA[CST];
    try {
        QTextCursor cursor = box->textCursor();
        // Starting behind the selection steps over the last hit, which is still selected. With
        // "ab" in "abxab", the hit at 0 is followed by the one at 3, and the next search starts at
        // 5.
        const qsizetype start = box->textPosition(cursor.selectionEnd());
        const QString text = box->wholeText();
        qsizetype at = text.indexOf(FindText, start, Qt::CaseInsensitive);
        // Nothing was found up to the end, so the search wraps to the beginning, unless it started
        // there and has covered the whole text already.
        if (at < 0 && start != 0)
            at = text.indexOf(FindText, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            cursor.setPosition(box->boxPosition(at));
            cursor.setPosition(box->boxPosition(at + FindText.size()), QTextCursor::KeepAnchor);
            box->setTextCursor(cursor);
        } else {
            platform_.messageBox(QLatin1Char('"') + FindText + QStringLiteral("\" not found"), Platform::Icon::None,
                                 Platform::Buttons::Ok);
        }
    } catch (const std::bad_alloc &) {
        frame::ReportError(m_, platform_, QStringLiteral("When finding string: "), FindText,
                           textfile::FileFailure::fromErrno(ENOMEM));
    }
    box->setFocus();
}

// QFontInfo describes the font really used for drawing, which can differ in size from the one
// requested. Rounded to four decimals, the precision of the settings; 0 means the size is unknown.
double frmMain::renderedPointSize(const QPlainTextEdit &box)
{
    const double points = QFontInfo(box.font()).pointSizeF();
    return points > 0 ? std::round(points * 10000.0) / 10000.0 : 0.0;
}

void frmMain::fontSizeStep(bool up)
{
    QPlainTextEdit *box = txtA[CST];
    const QFont original = box->font();
    // The size the box really shows, which is what the steps move away from.
    const double rendered = renderedPointSize(*box);
    // Falls back on the requested size when the rendered one is unknown.
    const float s = float(rendered > 0 ? rendered : original.pointSizeF());
    const float step = up ? 0.25f : -0.25f;
    // A quarter point more may render at the same size, for instance with a font that comes in
    // fixed sizes. So the loop goes on, from 12 to 12.25, 12.5 and further, until the box really
    // shows a larger or smaller size. It gives up beyond 120 or below 0.25 points.
    for (float c = s + step; up ? c <= 120.0f : c >= 0.25f; c += step) {
        QFont font = original;
        font.setPointSizeF(c);
        box->setFont(font);
        const double back = renderedPointSize(*box);
        if (back > 0 && (up ? back > s : back < s)) {
            // The font holds the size it renders at, as the tooltip and settings show it.
            font.setPointSizeF(back);
            box->setFont(font);
            EndFontChange();
            return;
        }
    }
    // No other size was reached, so the last one tried is undone.
    box->setFont(original);
    platform_.beep();
    box->setFocus();
}

void frmMain::imgFontUp_Click()
{
    fontSizeStep(true);
}

void frmMain::imgFontDown_Click()
{
    fontSizeStep(false);
}

void frmMain::imgFont_Click()
{
    frmFont dialog(*this, platform_);
    // The dialog's OK writes straight into the box in use, so no result is read here; the tooltip
    // is simply renewed however the dialog was closed.
    platform_.showModal(dialog);
    SetFontToolTip();
}

void frmMain::SetFontToolTip()
{
    const QFont font = txtA[CST]->font();
    const QString tip = QStringLiteral("Font: ") + font.family() + QStringLiteral("  ") +
                        sizeText(platform_.locale(), font.pointSizeF());
    imgFont->setToolTip(tip);
    // The same text again for screen readers, so the font is announced together with the picture.
    imgFont->setAccessibleDescription(tip);
}

void frmMain::EndFontChange()
{
    SetFontToolTip();
    txtA[CST]->setFocus();
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmMain::Form_Resize()
{
    const int W = width();
    const int H = height();
    // Both boxes have the same top left corner, so box 0 gives the measure for both. The hidden
    // one is resized as well and fits when imgWw_Click shows it.
    const int boxWidth = W - txtA[0]->x();
    const int boxHeight = H - txtA[0]->y();
    for (QPlainTextEdit *box : txtA)
        box->resize(boxWidth > 0 ? boxWidth : box->width(), boxHeight > 0 ? boxHeight : box->height());
    // As with the boxes, a window too small to leave any room keeps the last size rather than
    // setting a negative one.
    const int listHeight = H - lstA->y();
    if (listHeight > 0)
        lstA->resize(lstA->width(), listHeight);
    // The two labels share their left edge, so one width serves both.
    const int labelWidth = W - lblDir->x();
    if (labelWidth > 0) {
        lblDir->resize(labelWidth, lblDir->height());
        lblFile->resize(labelWidth, lblFile->height());
    }
}

// ---------------------------------------------------------------- information and help

void frmMain::imgInfo_Click()
{
    platform_.messageBox(frame::InformationText(m_, programDir_), Platform::Icon::None, Platform::Buttons::Ok);
}

void frmMain::imgHelp_Click()
{
    frame::RunHelp(m_, platform_);
}

// ---------------------------------------------------------------- the header menu and the jobs

void frmMain::CreateMenuTH()
{
    // Fills m_.THIds. With three ids, entry 0 is renamed and two entries are added; with none,
    // entry 0 keeps the caption it has.
    templates::CreateTHList(m_);
    // Entry 0 is the design's; the others are made anew from the list.
    while (mnuFileTH.size() > 1)
        delete mnuFileTH.takeLast();
    for (qsizetype i = 0; i < m_.THIds.size(); ++i) {
        const QString caption = QStringLiteral("T&H - ") + m_.THIds.at(i);
        if (i == 0) {
            mnuFileTH[0]->setText(caption);
            continue;
        }
        auto *entry = new QAction(caption, mnuFile);
        entry->setEnabled(false);
        // Placing each new entry in front of mnuFileTT keeps the group together and in the order
        // of the list.
        mnuFile->insertAction(mnuFileTT, entry);
        mnuFileTH.append(entry);
    }
    // New entries have no handler and are disabled. If one was given earlier, the whole group is
    // wired again; before that, wireTHEntries does it later.
    if (thHandler_)
        wireTHEntries(thHandler_);
}

void frmMain::wireMenuEntry(QAction *entry, std::function<void()> handler)
{
    // The connection owns the handler from here on. A second call for the same entry adds another
    // handler instead of replacing the first.
    connect(entry, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    entry->setEnabled(true);
}

void frmMain::wireTHEntries(std::function<void(int index)> handler)
{
    // Kept in the window so that CreateMenuTH can wire entries it makes later.
    thHandler_ = std::move(handler);
    for (qsizetype i = 0; i < mnuFileTH.size(); ++i) {
        QAction *entry = mnuFileTH.at(i);
        // Drops the connection of an earlier wiring, which entry 0 may still have; otherwise one
        // click would run the handler twice.
        entry->disconnect(this);
        // Only the index is captured; the handler is read from thHandler_ when the entry is
        // chosen.
        connect(entry, &QAction::triggered, this, [this, index = int(i)] { thHandler_(index); });
        entry->setEnabled(true);
    }
}

void frmMain::wireFileLabel(std::function<void()> handler)
{
    // As in wireMenuEntry, the connection keeps the handler, and a further call adds one more.
    connect(lblFile, &ClickableLabel::clicked, this, [handler = std::move(handler)] { handler(); });
}
