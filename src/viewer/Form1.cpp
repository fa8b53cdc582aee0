/*
 * Shows the notes stored at the end of an executable file in a window with a list, a title line
 * and a text box. The constructor only builds the widgets; Form_Load reads the archive, fills the
 * list and tells its caller whether the window may open. One loop fills both NoteTexts and the
 * rows of lstN, so a row number serves for both, and sorting or removing rows in only one of them
 * would show the wrong text.
 */
#include "viewer/Form1.h"

#include "common/Module1.h"
#include "common/Twips.h"
#include "common/WidgetText.h"
#include "viewer/NotesArchive.h"

#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>

namespace {

void setBackground(QWidget *widget, QRgb rgb)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, QColor(rgb));
    widget->setPalette(palette);
}

} // namespace

QString programName(const QString &exePath)
{
    const QFileInfo info(exePath);
#ifdef Q_OS_WIN
    // Only the last extension is dropped: "notes.2.exe" becomes "notes.2".
    return info.completeBaseName();
#else
    return info.fileName(); // executables here carry no extension to drop
#endif
}

QString ownExecutablePath(const QString &programDir, const QString &exeFileName)
{
    return withTrailingSeparator(programDir) + exeFileName;
}

Form1::Form1(Platform &platform, const QString &exePath, QWidget *parent)
    : QWidget(parent), platform_(platform), exePath_(exePath)
{
    setWindowTitle(programName(exePath));

    lstN = new QListWidget(this);
    lstN->setObjectName(QStringLiteral("lstN"));
    lstN->setAccessibleName(QStringLiteral("Notes"));
    lstN->setSelectionMode(QAbstractItemView::SingleSelection);
    setBackground(lstN, 0xFFE0C0);
    // The list reaches 15 twips past 1200, where the title and text begin; those are created later
    // and so lie on top of it.
    lstN->setGeometry(0, 0, twips(1215), twips(4845));

    txtT = new QLineEdit(this);
    txtT->setObjectName(QStringLiteral("txtT"));
    txtT->setAccessibleName(QStringLiteral("Title"));
    txtT->setFrame(false);
    setBackground(txtT, 0xC0FFFF);
    txtT->setGeometry(twips(1200), 0, twips(7290), twips(210));

    txtA = new QPlainTextEdit(this);
    txtA->setObjectName(QStringLiteral("txtA"));
    txtA->setAccessibleName(QStringLiteral("Text"));
    txtA->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtA->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSizeF(9.75);
    txtA->setFont(courier);
    txtA->setGeometry(twips(1200), twips(240), twips(7290), twips(4605));

    // The list's own selection, by mouse or keyboard, shows the note.
    // Follows the selection, not the current row: the list makes its first row
    // current when it takes the focus, which must not show a note by itself.
    connect(lstN, &QListWidget::itemSelectionChanged, this, [this] { lstN_Click(); });

    // The width is 1200 + 7290 and the height 240 + 4605, so the text box ends exactly at the
    // window's right and bottom edges.
    resize(twips(8490), twips(4845));
}

bool Form1::Form_Load()
{
    const viewer::ReadResult result = viewer::readArchiveFile(exePath_);
    if (result.status == viewer::ReadResult::Status::NoArchive) {
        platform_.messageBox(QStringLiteral("Wrong ID: ") + widgettext::toWidget(result.foundMarker),
                             Platform::Icon::Critical, Platform::Buttons::Ok);
        return false;
    }
    // Runs before the test for Failed so that notes read ahead of a fault are still listed. The
    // text goes in before its row, so a row never exists without one.
    for (const viewer::Note &note : result.notes) {
        NoteTexts.append(note.text);
        lstN->addItem(widgettext::toLabel(note.title));
    }
    if (result.status == viewer::ReadResult::Status::Failed) {
        platform_.messageBox(result.failureText + QStringLiteral(" (") + QString::number(result.failureNumber) +
                                 QLatin1Char(')'),
                             Platform::Icon::Warning, Platform::Buttons::Ok);
        return true;
    }
    // Selecting the row emits itemSelectionChanged, which runs lstN_Click and shows the note. An
    // archive without notes leaves both fields empty.
    if (lstN->count() > 0)
        lstN->setCurrentRow(0);
    return true;
}

void Form1::lstN_Click()
{
    const QList<QListWidgetItem *> selected = lstN->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = lstN->row(selected.first());
    txtT->setText(lstN->item(row)->text());
    // setText leaves the cursor at the end, which would scroll a long title away from its
    // beginning.
    txtT->setCursorPosition(0);
    if (row < NoteTexts.size())
        txtA->setPlainText(widgettext::toWidget(NoteTexts[row]));
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Form1::Form_Resize()
{
    const int W = width();
    const int H = height();
    if (H > 0)
        lstN->resize(lstN->width(), H);
    // The title and the text share their left edge, so one width fits both. In a window too narrow
    // or too low the difference is zero or negative, and the widgets keep their last size.
    const int w = W - txtA->x();
    if (w > 0) {
        txtT->resize(w, txtT->height());
        txtA->resize(w, txtA->height());
    }
    const int h = H - txtA->y();
    if (h > 0)
        txtA->resize(txtA->width(), h);
}
