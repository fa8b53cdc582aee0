/*
 * Builds one page in three steps that share DocPath: FormLoad starts the file with the header
 * template, each takePiece click passes the clipboard text on to be joined to it, and closeStep
 * appends the trailer template. The caller runs FormLoad before showing the window, because the
 * later steps add to the page it began. state_ and log_ carry the joining from click to click. A
 * failed piece is reported at once, while a failure on closing is kept in closeFailure_ for the
 * caller to read afterwards.
 */
#include "joining/frmR.h"

#include "common/Twips.h"
#include "common/WidgetText.h"
#include "frame/KeepOpen.h"
#include "frame/Reports.h"
#include "templates/Templates.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QToolButton>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initManualResources()
{
    Q_INIT_RESOURCE(ggmanual);
}

namespace {
constexpr int kPictureSize = 480; // an icon, 32 pixels
constexpr int kLogTop = 480;      // a third of an inch
constexpr int kInnerWidth = 7200;
constexpr int kInnerHeight = 4800;

// Draws the picture once per scale, so a size of 32 gives pixmaps of 32 and 64 pixels, the second
// for high-density screens. The pixel ratio is set only after painting, so that the drawing fills
// the whole pixmap.
QIcon svgIcon(const QString &path, int size)
{
    QSvgRenderer renderer(path);
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

frmR::frmR(Module1 &m, Platform &platform, QWidget *parent) : QDialog(parent), m_(m), platform_(platform)
{
    initManualResources();
    setObjectName(QStringLiteral("frmR"));
    setWindowTitle(QStringLiteral("Receive text"));
    // Closing ends the page with its trailer for good.
    look::ignoreEscape(this);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xFF, 0xFF));
    setPalette(p);
    setAutoFillBackground(true);

    imgA = new QToolButton(this);
    imgA->setObjectName(QStringLiteral("imgA"));
    imgA->setAutoRaise(true);
    imgA->setIcon(svgIcon(QStringLiteral(":/ggmanual/take-clipboard.svg"), twips(kPictureSize)));
    imgA->setIconSize(QSize(twips(kPictureSize), twips(kPictureSize)));
    imgA->setGeometry(0, 0, twips(kPictureSize), twips(kPictureSize));
    imgA->setAccessibleName(QStringLiteral("Take text from the clipboard"));
    imgA->setToolTip(QStringLiteral("Take text from the clipboard"));

    txtM = new QPlainTextEdit(this);
    txtM->setObjectName(QStringLiteral("txtM"));
    txtM->setAccessibleName(QStringLiteral("Log"));
    txtM->setReadOnly(true);
    txtM->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtM->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtM->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtM->setGeometry(0, twips(kLogTop), twips(kInnerWidth), twips(kInnerHeight - kLogTop));
    resize(twips(kInnerWidth), twips(kInnerHeight));

    connect(imgA, &QToolButton::clicked, this, &frmR::takePiece);
}

void frmR::FormLoad()
{
    state_ = joining::ManualJoinState{};
    m_.DateText = platform_.now().date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    textfile::OutputFile page(m_.DocPath, textfile::OutputFile::Truncate);
    templates::CopyTemplate(m_, m_.THPath, page);
    page.close();
}

void frmR::takePiece()
{
    m_.TextBuffer = widgettext::fromWidget(QGuiApplication::clipboard()->text());
    if (textfile::trimBlanks(m_.TextBuffer).isEmpty()) {
        platform_.messageBox(QStringLiteral("No text in Clipboard"), Platform::Icon::Question, Platform::Buttons::Ok);
        return;
    }
    try {
        joining::TakePiece(m_, state_, joining::PieceFileName(), m_.DocPath, log_);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m_, platform_, QStringLiteral("Receiving text"), QString::number(state_.TotalLines),
                           failure);
    }
    // Also reached after a reported failure, so the log shows whatever was added before it.
    // Setting the text scrolls back to the top, hence the jump to the end.
    txtM->setPlainText(widgettext::toWidget(log_));
    txtM->verticalScrollBar()->setValue(txtM->verticalScrollBar()->maximum());
}

void frmR::closeStep()
{
    // A piece file that cannot be deleted must not cost the page its trailer.
    try {
        if (textfile::exists(joining::PieceFileName()))
            textfile::removeFile(joining::PieceFileName());
    } catch (const textfile::FileFailure &failure) {
        closeFailure_ = failure;
    }
    try {
        textfile::OutputFile page(m_.DocPath, textfile::OutputFile::Append);
        templates::CopyTemplate(m_, m_.TTPath, page);
        page.close();
    } catch (const textfile::FileFailure &failure) {
        // The first failure is the one kept: a failed deletion is not overwritten by a failed
        // trailer.
        if (!closeFailure_)
            closeFailure_ = failure;
    }
}

// closed_ is set before the close step runs and is not reset, so a second call cannot append
// another trailer.
void frmR::done(int result)
{
    if (!closed_) {
        closed_ = true;
        closeStep();
    }
    QDialog::done(result);
}

void frmR::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The log takes the height below its own top: with the top at 32 pixels, a window 320 high
    // leaves 288. A window too low for that keeps the old height.
    const int h = event->size().height() - txtM->y();
    if (h > 0)
        txtM->resize(txtM->width(), h);
    if (event->size().width() > 0)
        txtM->resize(event->size().width(), txtM->height());
}
