/*
 * Lets the user correct the speaker list of a conversation and appends the converted lines to the
 * page. FormLoad fills the label and the list from GGPath, chooseFile repeats this for another
 * input, and convert reads the list back, writes and closes. GGPath and DocPath live in the shared
 * Module1, so a file chosen here stays chosen after the window is gone.
 */
#include "gg/frmGG.h"

#include "frame/Look.h"

#include "common/TextFile.h"
#include "common/Twips.h"
#include "common/WidgetText.h"
#include "editor/frmFile.h"
#include "frame/KeepOpen.h"
#include "frame/Reports.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {
// Design sizes, turned into widget units by twips(). The OK button takes 855 of the 5400 width,
// which leaves 4545 for the label and the list.
constexpr int kLabelHeight = 315;
constexpr int kOkWidth = 855;
constexpr int kOkHeight = 495;
constexpr int kInnerWidth = 5400;
constexpr int kInnerHeight = 4800;

} // namespace

frmGG::frmGG(Module1 &m, Platform &platform, QWidget *parent) : QDialog(parent), m_(m), platform_(platform)
{
    setObjectName(QStringLiteral("frmGG"));
    setWindowTitle(QStringLiteral("Convert from GG"));
    look::setBackColor(this, look::kOrange);
    // Closing by mistake would lose the edited names and aliases.
    look::ignoreEscape(this);

    lblFile = new ClickableLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setToolTip(QStringLiteral("Choose the GG input file"));
    look::setBackColor(lblFile, look::kLightYellow);

    txtN = new QPlainTextEdit(this);
    txtN->setObjectName(QStringLiteral("txtN"));
    txtN->setAccessibleName(QStringLiteral("Speakers and their aliases"));
    txtN->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtN->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtN->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtN->setFont(look::fixedFont(9));
    look::setBackColor(txtN, look::kLightPeach);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // In a dialog, Enter would otherwise press an auto-default button, and so convert and close
    // while the user is elsewhere in the window.
    cmdOK->setAutoDefault(false);
    // A style sheet that gives only the colour leaves the style to shade it; with a
    // border of its own the face stays one plain colour, raised and pressed in.
    cmdOK->setStyleSheet(QStringLiteral("QPushButton { background-color: #c0ffc0; border: 2px outset #c0ffc0; }"
                                        "QPushButton:pressed { border-style: inset; }"));
    QFont okFont = look::designFont(QStringLiteral("MS Sans Serif"), 9.6, QFont::SansSerif);
    okFont.setBold(true);
    cmdOK->setFont(okFont);

    const int w = twips(kInnerWidth - kOkWidth);
    lblFile->setGeometry(0, 0, w, twips(kLabelHeight));
    txtN->setGeometry(0, twips(kLabelHeight), w, twips(kInnerHeight - kLabelHeight));
    cmdOK->setGeometry(w, 0, twips(kOkWidth), twips(kOkHeight));
    resize(twips(kInnerWidth), twips(kInnerHeight));

    connect(lblFile, &ClickableLabel::clicked, this, &frmGG::chooseFile);
    connect(cmdOK, &QPushButton::clicked, this, &frmGG::convert);
}

void frmGG::showFile()
{
    lblFile->setText(m_.GGPath);
    lblFile->setAccessibleName(QStringLiteral("GG input file: ") + m_.GGPath);
}

// Must run before the window is shown, since the constructor leaves label and list empty. A read
// failure passes on to the caller.
void frmGG::FormLoad()
{
    setWindowTitle(QStringLiteral("Convert from GG"));
    showFile();
    tags_ = gg::GGTags{};
    LoadFile();
}

void frmGG::LoadFile()
{
    txtN->setPlainText(widgettext::toWidget(gg::LoadFile(m_.GGPath)));
}

void frmGG::chooseFile()
{
    const QString chosen = ChooseFile(m_, platform_, this, m_.GGPath, QStringLiteral("*.txt"));
    // No choice, or the same file again, keeps the names already edited; a new file replaces them.
    if (chosen.isEmpty() || chosen == m_.GGPath)
        return;
    m_.GGPath = chosen;
    showFile();
    // Caught here because this runs as a slot, and an exception must not travel through Qt's event
    // loop.
    try {
        LoadFile();
    } catch (const textfile::FileFailure &failure) {
        // GGPath already names the new file, so names of the former one must not stay to be
        // applied to it. With the list empty, OK just closes.
        txtN->clear();
        frame::ReportError(m_, platform_, QStringLiteral("When creating G: "),
                           m_.GGPath + QStringLiteral("\r\n") + m_.DocPath, failure);
    }
}

void frmGG::convert()
{
    const QByteArray list = widgettext::fromWidget(txtN->toPlainText());
    if (!textfile::trimBlanks(list).isEmpty()) {
        Speakers = gg::SpeakersFromList(list);
        try {
            // Append, because the page already begins with the header that CreateG wrote and
            // closed.
            textfile::OutputFile page(m_.DocPath, textfile::OutputFile::Append);
            gg::ConvertGG(tags_, Speakers, m_.GGPath, page);
            page.close();
        } catch (const textfile::FileFailure &failure) {
            frame::ReportError(m_, platform_, QStringLiteral("When creating G: "),
                               m_.GGPath + QStringLiteral("\r\n") + m_.DocPath, failure);
        }
    }
    // Reached after a failure and with a blank list as well; CreateG then goes on to append its
    // trailer.
    close();
}

void frmGG::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The list takes all the height below its top edge. A window too small for that leaves the old
    // size.
    const int h = event->size().height() - txtN->y();
    if (h > 0)
        txtN->resize(txtN->width(), h);
    // The button keeps its width at the right edge: in a window 400 wide, a button of 60 moves to
    // 340, and label and list become 340 wide.
    const int w = event->size().width() - cmdOK->width();
    if (w > 0) {
        cmdOK->move(w, cmdOK->y());
        lblFile->resize(w, lblFile->height());
        txtN->resize(w, txtN->height());
    }
}
