/*
 * Runs the GetMail window, which turns a list of files in its text box into pieces and then pages.
 * The box serves as input and output: stageIO() copies its text into a StageIO, a stage works on
 * that, and ShowStageResult() puts the outcome back. The letters' background colours hold the
 * user's choices and their text colours show what is listed or comes next. The bear runs both
 * stages, an arrow one of them, and either needs the data lock first. On closing, done() hands the
 * last page's path back through the Module1.
 */
#include "joining/frmGetMail.h"

#include "common/Formats.h"
#include "common/TextFile.h"
#include "common/Twips.h"
#include "common/WidgetText.h"
#include "frame/KeepOpen.h"
#include "frame/Look.h"
#include "frame/ProgramInfo.h"
#include "frame/Reports.h"
#include "frame/WaitCursor.h"
#include "joining/FileList.h"
#include "joining/LetterLabel.h"
#include "joining/OneClick.h"
#include "joining/PictureButton.h"
#include "templates/Templates.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextDocument>

namespace {
using look::backColor;
using look::kLightCyan;
using look::kLightGreen;
using look::kLightYellow;
using look::setBackColor;
using look::setTextColor;
const QColor kPeach = look::kLightPeach;
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);

// The window is given by its outer size; Qt sizes the inner area, so a usual
// frame (borders and caption bar) is taken off.
constexpr int kFrameWidth = 8;
// In pixels, like the width: both are subtracted after twips() has converted the outer size.
constexpr int kFrameHeight = 30;
} // namespace

// Resources of a static library must be registered by name, outside any namespace.
static void initPictures()
{
    Q_INIT_RESOURCE(getmail);
}

void CreatePFromFile(Module1 &m, Platform &platform, joining::JoiningState &state, QWidget *parent,
                     const QByteArray &list)
{
    // Emptied first, so that an old path cannot pass for a result: done() fills it only when the
    // state counts a page.
    m.DocPath.clear();
    frmGetMail window(m, platform, state, parent, list);
    platform.showModal(window);
}

frmGetMail::frmGetMail(Module1 &m, Platform &platform, joining::JoiningState &state, QWidget *parent,
                       const QByteArray &list)
    : QDialog(parent), m_(m), platform_(platform), state_(state)
{
    // Must precede the first PictureButton, whose ":/getmail/" path is found only once the
    // resource is registered.
    initPictures();
    setWindowTitle(QStringLiteral("GetMail"));
    // Closing by mistake would lose a list being typed.
    look::ignoreEscape(this);
    setBackColor(this, kPeach);
    setAutoFillBackground(true);

    imgEasy = new PictureButton(QStringLiteral(":/getmail/bear.svg"), QStringLiteral("Join all"), this);
    imgEasy->setGeometry(twips(36), twips(36), twips(384), twips(384));
    imgHelp = new PictureButton(QStringLiteral(":/getmail/help.svg"), QStringLiteral("Help"), this);
    imgHelp->setGeometry(twips(600), twips(36), twips(384), twips(384));
    imgAdvancedOff = new PictureButton(QStringLiteral(":/getmail/noentry.svg"), QStringLiteral("Advanced view"), this);
    imgAdvancedOff->setGeometry(twips(1080), twips(36), twips(384), twips(384));
    imgAdvancedOn = new PictureButton(QStringLiteral(":/getmail/balloons.svg"), QStringLiteral("Simple view"), this);
    imgAdvancedOn->setGeometry(twips(1140), twips(36), twips(384), twips(384));
    // The two view pictures take turns: the window opens in the simple view, so only the one
    // leading to the advanced view shows.
    imgAdvancedOn->hide();

    const QFont letterFont = look::designFont(QStringLiteral("Verdana"), 21.6);
    const int letterLeft[3] = {1740, 2940, 4140};
    const char *captions[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        lblA[i] = new LetterLabel(i, QString::fromLatin1(captions[i]), this);
        lblA[i]->setFont(letterFont);
        // This colour is also data: light green means the letter's choice is off, light cyan on.
        // choicesShown() compares against it, so restyling the letters changes what a run does.
        setBackColor(lblA[i], kLightGreen);
        setTextColor(lblA[i], kBlack);
        lblA[i]->setGeometry(twips(letterLeft[i]), 0, twips(510), twips(540));
        lblA[i]->hide();
        connect(lblA[i], &LetterLabel::mouseDown, this, &frmGetMail::lblA_MouseDown);
    }
    const int arrowLeft[2] = {2340, 3540};
    const char *arrowNames[2] = {"A to B", "B to C"};
    for (int i = 0; i < 2; ++i) {
        imgA[i] = new PictureButton(QStringLiteral(":/getmail/arrow.svg"), QString::fromLatin1(arrowNames[i]), this);
        imgA[i]->setGeometry(twips(arrowLeft[i]), 0, twips(432), twips(432));
        imgA[i]->hide();
        // The index is captured by value, since the loop variable is gone when the click comes.
        connect(imgA[i], &QAbstractButton::clicked, this, [this, i] { imgA_Click(i); });
    }

    cmbMenu = new QComboBox(this);
    cmbMenu->setEditable(false);
    cmbMenu->setAccessibleName(QStringLiteral("Transcript header"));
    QPalette comboLook = cmbMenu->palette();
    comboLook.setColor(QPalette::Button, kPeach);
    comboLook.setColor(QPalette::Base, kPeach);
    cmbMenu->setPalette(comboLook);
    cmbMenu->setGeometry(twips(4800), twips(120), twips(1395), twips(315));
    cmbMenu->hide();

    lblMsg = new QLabel(this);
    lblMsg->setAccessibleDescription(QStringLiteral("Message"));
    lblMsg->setTextFormat(Qt::PlainText); // file names and report lines may hold markup
    lblMsg->setFont(look::designFont(QStringLiteral("Verdana"), 9.6));
    setBackColor(lblMsg, kLightYellow);
    lblMsg->setAutoFillBackground(true);

    txtA = new QPlainTextEdit(this);
    txtA->setAccessibleName(QStringLiteral("Files and report"));
    txtA->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtA->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtA->setFont(look::fixedFont(9.6));

    lblMsg->setGeometry(0, twips(540), twips(10452) - kFrameWidth, twips(255));
    // Only the place is set here. resizeEvent() works out the size from it, so the box must be
    // moved before the first resize event arrives.
    txtA->move(0, twips(795));
    resize(twips(10452) - kFrameWidth, twips(5712) - kFrameHeight);

    connect(imgEasy, &QAbstractButton::clicked, this, &frmGetMail::imgEasy_Click);
    connect(imgHelp, &QAbstractButton::clicked, this, &frmGetMail::imgHelp_Click);
    connect(imgAdvancedOff, &QAbstractButton::clicked, this, &frmGetMail::imgAdvancedOff_Click);
    connect(imgAdvancedOn, &QAbstractButton::clicked, this, &frmGetMail::imgAdvancedOn_Click);
    connect(cmbMenu, &QComboBox::currentIndexChanged, this, &frmGetMail::cmbMenu_Click);

    Load(list);
}

void frmGetMail::Load(const QByteArray &list)
{
    CreateMenu();
    if (!list.isEmpty() || !m_.SentFile.isEmpty()) {
        // A given list wins over SentFile. SentFile alone becomes a list of one numbered entry:
        // "A-x.txt" is shown as "1 A-x.txt".
        txtA->setPlainText(list.isEmpty() ? QStringLiteral("1 ") + m_.SentFile : widgettext::toWidget(list));
        setTextColor(lblA[0], kRed);
        lblMsg->setText(QStringLiteral("Ready"));
    } else {
        ShowFiles(0);
    }
}

void frmGetMail::CreateMenu()
{
    {
        // Filling the list is no choice of the user's.
        const QSignalBlocker quiet(cmbMenu);
        // Without the blocker the first addItem() would make entry 0 current and cmbMenu_Click()
        // would store 0 in THIndex, losing the index that is to be restored below.
        cmbMenu->clear();
        for (int i = 0; i <= m_.THLast && i < m_.THIds.size(); ++i)
            cmbMenu->addItem(m_.THIds.at(i));
        // THLast is the last index, not a count: 2 gives three entries, if THIds has that many. An
        // index outside the list leaves no entry current.
        cmbMenu->setCurrentIndex(m_.THIndex);
    }
    // The blocked signal did not reach this slot, so it is called directly to set PagePrefix.
    cmbMenu_Click();
    // Needed when no entry is current, as cmbMenu_Click() then returns before setting the path.
    templates::SetTHPath(m_);
}

void frmGetMail::cmbMenu_Click()
{
    if (cmbMenu->currentIndex() < 0)
        return;
    // The prefix serves both the names of new pages and the pattern in ShowFiles(): an entry "X"
    // gives "X-" and "X-*.html".
    PagePrefix = cmbMenu->currentText() + QLatin1Char('-');
    m_.THIndex = cmbMenu->currentIndex();
    templates::SetTHPath(m_);
}

void frmGetMail::ShowFiles(int Index)
{
    QString pattern;
    switch (Index) {
    case 0: pattern = QStringLiteral("A-*.txt"); break;
    case 1: pattern = QStringLiteral("B-*.txt"); break;
    default: pattern = PagePrefix + QStringLiteral("*.html"); break;
    }
    const joining::FileListing listing = joining::ListJoiningFiles(m_, platform_, pattern);
    txtA->setPlainText(widgettext::toWidget(listing.text));
    // Blue marks the listed kind. The others turn black, which also clears the red that marked the
    // next step.
    for (int k = 0; k < 3; ++k)
        setTextColor(lblA[k], k == Index ? kBlue : kBlack);
    const int count = listing.count;
    lblMsg->setText(QStringLiteral(" ") + QString::number(count) + QStringLiteral(" file") +
                    (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" (") + pattern +
                    QStringLiteral(") in ") + formats::currentDirText());
}

joining::StageIO frmGetMail::stageIO(int stage)
{
    joining::StageIO io;
    // The raw text keeps no-break spaces, which toPlainText() would turn into ordinary ones, so a
    // name holding one stays as it is.
    io.text = widgettext::fromWidget(txtA->document()->toRawText());
    io.message = lblMsg->text();
    io.progress = [this](const QString &name) {
        lblMsg->setText(name);
        // A stage runs inside the click's handler, where no event loop repaints the label, so it
        // is painted at once.
        lblMsg->repaint();
    };
    io.beforeBox = [this, stage](const joining::StageIO &now) {
        ShowStageResult(stage, now);
        repaint();
    };
    return io;
}

joining::JoinChoices frmGetMail::choicesShown() const
{
    joining::JoinChoices choices;
    // Cyan on B keeps the piece files after joining. Cyan on C names pages by stamp, which lets a
    // page replace one of the same name from an earlier run.
    choices.keepPieces = backColor(lblA[1]) == kLightCyan;
    choices.nameByStamp = backColor(lblA[2]) == kLightCyan;
    choices.pagePrefix = PagePrefix;
    return choices;
}

// Takes no lock itself: the caller must hold it. The inner block ends the wait cursor before the
// result is shown.
void frmGetMail::RunStage(int stage)
{
    joining::StageIO io = stageIO(stage);
    {
        const frame::WaitCursor wait;
        if (stage == 0)
            joining::RunA(m_, platform_, io);
        else
            joining::RunB(m_, platform_, state_, choicesShown(), io);
    }
    ShowStageResult(stage, io);
}

void frmGetMail::ShowStageResult(int stage, const joining::StageIO &io)
{
    if (io.textChanged)
        txtA->setPlainText(widgettext::toWidget(io.text));
    lblMsg->setText(io.message);
    // A negative start means there is nothing to select.
    if (io.selectStart >= 0) {
        // The stage counts in bytes of the list text, which is the box's text as
        // bytes (the box is left as it was).
        const QString shown = txtA->document()->toRawText();
        const qsizetype start = widgettext::widgetPosition(shown, io.selectStart);
        // Bytes and box positions can differ, so the end is converted by itself rather than by
        // adding the byte length to the converted start.
        const qsizetype end = widgettext::widgetPosition(shown, io.selectStart + io.selectLength);
        QTextCursor cursor(txtA->document());
        cursor.setPosition(static_cast<int>(start));
        cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
        txtA->setTextCursor(cursor);
        txtA->setFocus();
    }
    if (io.showsReport) {
        setTextColor(lblA[stage], kBlack);
        // The stage must be 0 or 1: its result belongs to the next letter, so stage 1 marks C, the
        // last of the three.
        setTextColor(lblA[stage + 1], kRed);
    }
}

// A run holds the data directory's lock from its first step to its last; while
// another run holds it, the user is told who and nothing starts.
std::unique_ptr<joining::DataLock> frmGetMail::lockForRun()
{
    return joining::LockForWindowRun(platform_);
}

void frmGetMail::imgEasy_Click()
{
    // Held until the function returns, so it also covers afterOneClick below.
    const auto lock = lockForRun();
    if (!lock)
        return;
    imgEasy->hide();
    repaint();
    // Cleared before stageIO() copies the label into each stage's message; otherwise an old
    // message could come back as a result.
    lblMsg->clear();
    joining::OneClickRun run;
    run.a = stageIO(0);
    run.b = stageIO(1);
    run.betweenStages = [this](const joining::StageIO &a) {
        ShowStageResult(0, a);
        repaint();
    };
    {
        const frame::WaitCursor wait;
        joining::RunOneClick(m_, platform_, state_, choicesShown(), run);
    }
    if (!run.ranB) {
        ShowStageResult(0, run.a);
    } else {
        ShowStageResult(1, run.b);
        QString message = run.message;
        // The follow-up runs only after a finished stage B. The message is set before the call, so
        // that it stands meanwhile, and again with any returned text added: "M" and "x" give "M,
        // x".
        if (run.b.finished && state_.afterOneClick) {
            lblMsg->setText(message);
            const QString more = state_.afterOneClick(this);
            if (!more.isEmpty())
                message += QStringLiteral(", ") + more;
        }
        lblMsg->setText(message);
    }
    imgEasy->show();
}

// The arrow's index is the stage number: 0 runs A to B, 1 runs B to C. The lock is tried before
// the arrow is hidden, so a refused run leaves it visible.
void frmGetMail::imgA_Click(int index)
{
    const auto lock = lockForRun();
    if (!lock)
        return;
    imgA[index]->hide();
    repaint();
    RunStage(index);
    imgA[index]->show();
}

void frmGetMail::imgHelp_Click()
{
    // Polish without its accents: check that the files are in the big box, click the bear, or the
    // no-entry sign for the advanced view. It ends by asking whether to open the larger help, with
    // No as the default.
    const QString text = QStringLiteral("1) Sprawdz czy plik(i) do obrobki sa pokazane w duzym oknie.\n"
                                        "2) Kliknij misia.\n"
                                        "Powstanie plik z transkryptem (jak dobrze pojdzie).\n"
                                        "Jesli chcesz wersje dla zaawansowanych, kliknij na znak zakazu wjazdu.\n"
                                        "\n"
                                        "Chcesz wiecej informacji z duzego pliku Pomocy?");
    if (platform_.messageBox(text, Platform::Icon::Question, Platform::Buttons::YesNo, Platform::Answer::No) ==
        Platform::Answer::Yes)
        frame::RunHelp(m_, platform_);
}

void frmGetMail::imgAdvancedOff_Click()
{
    for (auto *letter : lblA)
        letter->show();
    for (auto *arrow : imgA)
        arrow->show();
    imgAdvancedOff->hide();
    imgAdvancedOn->show();
    // With a single header there is nothing to choose, so the menu stays hidden.
    cmbMenu->setVisible(cmbMenu->count() > 1);
}

void frmGetMail::imgAdvancedOn_Click()
{
    // Hiding keeps the colours, so choices made in the advanced view still apply when the bear is
    // clicked in the simple one.
    for (auto *letter : lblA)
        letter->hide();
    for (auto *arrow : imgA)
        arrow->hide();
    imgAdvancedOn->hide();
    imgAdvancedOff->show();
    cmbMenu->hide();
}

void frmGetMail::lblA_MouseDown(int index, Qt::MouseButton button)
{
    if (button == Qt::LeftButton) {
        ShowFiles(index);
    } else if (button == Qt::RightButton && index > 0) {
        // A right click flips the choice of B or C. A has none, so index 0 is left out.
        setBackColor(lblA[index], backColor(lblA[index]) == kLightCyan ? kLightGreen : kLightCyan);
    }
}

void frmGetMail::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const QSize inner = event->size();
    // The box fills what lies right of and below its corner: at y = 50 in an inner height of 350
    // it gets 300. A side that would be zero or less keeps its former size.
    const int width = inner.width() - txtA->x();
    const int height = inner.height() - txtA->y();
    if (width > 0)
        txtA->resize(width, txtA->height());
    if (height > 0)
        txtA->resize(txtA->width(), height);
    if (inner.width() > 0)
        lblMsg->resize(inner.width(), lblMsg->height());
}

void frmGetMail::done(int result)
{
    // Accepting, rejecting and closing the dialog pass through here. SentFile is dropped so that
    // the next window does not offer it again.
    m_.SentFile.clear();
    // Stage B resets the count only after accepting its list, so a run refused earlier leaves the
    // previous count and page in the state. A run that fails midway still leaves its last page
    // here.
    if (state_.PageCount != 0)
        m_.DocPath = state_.LastPage;
    QDialog::done(result);
}
