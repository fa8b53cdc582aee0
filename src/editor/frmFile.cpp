/*
 * Lets the user pick a file name from the current directory and hands it back through Module1.
 * ChooseFile puts the offered name and the pattern into Module1, the dialog reads them while it is
 * built, and done() writes the name box back to ChosenFile. The name box decides the result; the
 * list merely fills it. ChooseDocument wraps this with the question about unsaved changes before
 * it and the loading after it.
 */
#include "editor/frmFile.h"

#include "common/Formats.h"
#include "common/TextFile.h"
#include "common/Twips.h"
#include "frame/Reports.h"

#include <QCollator>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {
// These are twips, 15 to a pixel: 555 gives 37 pixels, 315 gives 21 and 300 gives 20.
constexpr int kClearWidth = 555;
constexpr int kRowHeight = 315;
constexpr int kListTop = 300;
// Inner size of the window as designed (outer 3300 by 5184 less frame and caption).
constexpr int kInnerWidth = 3180;
constexpr int kInnerHeight = 4680;

const QString kShowAll = QStringLiteral("Show All");
const QString kEveryFile = QStringLiteral("*.*");

void paintBackground(QWidget *w, QPalette::ColorRole role, const char *rgb)
{
    QPalette p = w->palette();
    p.setColor(role, QColor(QLatin1String(rgb)));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Qt leaves out hidden files itself; on Windows the system mark needs asking.
bool isSystemFile([[maybe_unused]] const QString &path)
{
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    // The pointer refers to the buffer of native, which therefore has to be a named variable that
    // outlives the call.
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t *>(native.utf16()));
    // The failure value has all its bits set, so without the first test a file that cannot be
    // queried would count as a system file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
#else
    return false;
#endif
}
} // namespace

QStringList ListMatchingFiles(const QString &dir, const QString &pattern, const QLocale &locale)
{
    QStringList filters;
    // "*.html; *.htm" gives two filters; the blank after the semicolon is trimmed away.
    for (const QString &part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        // "*.*" stands for every file, also those without a dot in their name.
        filters.append(p == kEveryFile ? QStringLiteral("*") : p);
    }
    // An empty filter list would make entryList return every file, so a pattern without any part
    // ends here.
    if (filters.isEmpty())
        return {};
    // Without QDir::Hidden and QDir::System, hidden files (names beginning with a dot
    // on Unix) and special files are left out; without QDir::CaseSensitive the
    // patterns ignore letter case.
    const QDir directory(dir);
    QStringList names = directory.entryList(filters, QDir::Files, QDir::NoSort);
    names.removeIf([&](const QString &name) { return isSystemFile(directory.filePath(name)); });
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as numbers, so page2 comes before page10.
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        const int c = collator.compare(a, b);
        // Names the collator holds equal, such as those differing only in case, are ordered by
        // their code units, which keeps the order definite.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// The order matters: the child widgets exist before a resizeEvent can use them, and the signals
// are connected before the offered name is selected, so that selecting it also fills the name box.
frmFile::frmFile(Module1 &m, QWidget *parent) : QDialog(parent), m_(m)
{
    setObjectName(QStringLiteral("frmFile"));
    setWindowTitle(formats::currentDirText());

    txtA = new QLineEdit(this);
    txtA->setObjectName(QStringLiteral("txtA"));
    txtA->setAccessibleName(QStringLiteral("File name"));
    paintBackground(txtA, QPalette::Base, "#ffe0c0");

    cmdClear = new QPushButton(QStringLiteral("&Clear"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    cmdClear->setStyleSheet(QStringLiteral("QPushButton { background-color: #ffc080; }"));
    // Enter in the name box closes the window; no button may take it.
    cmdClear->setAutoDefault(false);

    fleA = new QListWidget(this);
    fleA->setObjectName(QStringLiteral("fleA"));
    fleA->setAccessibleName(QStringLiteral("Files"));
    fleA->setSelectionMode(QAbstractItemView::SingleSelection);
    paintBackground(fleA, QPalette::Base, "#ffffc0");

    cmdAll = new QPushButton(kShowAll, this);
    cmdAll->setObjectName(QStringLiteral("cmdAll"));
    cmdAll->setStyleSheet(QStringLiteral("QPushButton { background-color: #ffc080; }"));
    cmdAll->setAutoDefault(false);

    const int w = twips(kInnerWidth);
    txtA->setGeometry(0, 0, w - twips(kClearWidth), twips(kRowHeight));
    cmdClear->setGeometry(w - twips(kClearWidth), 0, twips(kClearWidth), twips(kRowHeight));
    // The list runs from pixel 20 for 271 pixels and ends at 291, where the button below it
    // starts.
    fleA->setGeometry(0, twips(kListTop), w, twips(kInnerHeight - kListTop - kRowHeight));
    cmdAll->setGeometry(0, twips(kInnerHeight - kRowHeight), w, twips(kRowHeight));
    resize(w, twips(kInnerHeight));

    connect(fleA, &QListWidget::itemSelectionChanged, this, &frmFile::entrySelected);
    // A click on the entry already selected changes no selection. This connection puts its name
    // back after the box was cleared or typed over.
    connect(fleA, &QListWidget::itemClicked, this, &frmFile::entrySelected);
    connect(fleA, &QListWidget::itemDoubleClicked, this, [this] {
        entrySelected();
        close();
    });
    connect(txtA, &QLineEdit::returnPressed, this, &QWidget::close);
    connect(cmdClear, &QPushButton::clicked, this, [this] {
        m_.ChosenFile.clear();
        txtA->clear();
    });
    connect(cmdAll, &QPushButton::clicked, this, &frmFile::toggleAll);

    setPattern(m_.ChooserPattern);
    // The list holds bare names, so an offer with a directory in it matches nothing and goes into
    // the box as text.
    const QList<QListWidgetItem *> equal = fleA->findItems(m_.ChosenFile, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (equal.isEmpty())
        txtA->setText(m_.ChosenFile);
    else
        fleA->setCurrentItem(equal.first());
}

void frmFile::setPattern(const QString &pattern)
{
    pattern_ = pattern;
    // Refilling must not reach entrySelected, so a name already typed stays. The block ends with
    // this method, so the constructor's later selection does signal.
    const QSignalBlocker quiet(fleA);
    fleA->clear();
    fleA->addItems(ListMatchingFiles(QDir::currentPath(), pattern));
}

void frmFile::entrySelected()
{
    const QList<QListWidgetItem *> selected = fleA->selectedItems();
    // Losing the selection leaves the name box as it is.
    if (!selected.isEmpty())
        txtA->setText(selected.first()->text());
}

void frmFile::toggleAll()
{
    // The caption is the only record of the state and names what the next press will show: "Show
    // All" while the list is filtered, the pattern while it shows everything.
    if (cmdAll->text() == kShowAll) {
        setPattern(kEveryFile);
        cmdAll->setText(m_.ChooserPattern);
    } else {
        setPattern(m_.ChooserPattern);
        cmdAll->setText(kShowAll);
    }
}

// Enter, a double click, Escape and the window's close button all end here, so each of them keeps
// the name in the box. There is no separate cancel; an empty choice is made by clearing the box.
void frmFile::done(int result)
{
    m_.ChosenFile = textfile::trimBlanks(txtA->text());
    QDialog::done(result);
}

void frmFile::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    const int x = w - cmdClear->width();
    // In a window narrower than the button the old places stay, since the name box would get no
    // width or a negative one.
    if (x > 0) {
        cmdClear->move(x, cmdClear->y());
        txtA->resize(x, txtA->height());
    }
    const int y = h - cmdAll->height();
    if (y > 0)
        cmdAll->move(cmdAll->x(), y);
    if (w > 0)
        cmdAll->resize(w, cmdAll->height());
    // Uses the button's new y, so the button has to be moved first. At a height of 400 the button
    // goes to 379 and the list gets 379 - 20 = 359.
    const int listHeight = cmdAll->y() - fleA->y();
    if (listHeight > 0)
        fleA->resize(fleA->width(), listHeight);
    if (w > 0)
        fleA->resize(w, fleA->height());
}

QString ChooseFile(Module1 &m, Platform &platform, QWidget *parent, const QString &offer, const QString &pattern)
{
    // Both fields must be set before the window is constructed, as its constructor reads them.
    // ChosenFile carries the offer in and the result out.
    m.ChosenFile = offer;
    m.ChooserPattern = pattern;
    frmFile window(m, parent);
    platform.showModal(window);
    return m.ChosenFile;
}

void ChooseDocument(Module1 &m, Platform &platform, QWidget *parent, const std::function<bool()> &possiblySaveFile,
                    const std::function<void()> &fileLoad)
{
    try {
        // True means the user's current page stays: no chooser opens and DocPath is unchanged.
        if (possiblySaveFile())
            return;
        // DocPath is replaced before fileLoad runs, which takes no argument, and it keeps the new
        // name even when loading throws.
        m.DocPath = ChooseFile(m, platform, parent, m.DocPath, QStringLiteral("*.html"));
        fileLoad();
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When loading file: "), m.DocPath, failure);
    }
}
