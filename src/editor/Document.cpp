/*
 * Loads a page into portions of decoded lines, writes portions back encoded, and tracks which
 * portion is on show and what has changed. Before another portion is shown, takeShown must run
 * ahead of setShown, because it stores the box's text at the old current_. For a save the order is
 * takeShown, SaveDocument with portions(), then markSaved.
 */
#include "editor/Document.h"

#include "common/Formats.h"
#include "common/TextFile.h"

#include <QFileInfo>

namespace editor {

LoadedDocument LoadDocument(const ConversionTables &tables, const QString &path)
{
    LoadedDocument doc;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return doc;
    textfile::LineReader reader(path);
    // Set only after the reader was constructed, so an exception from opening the file leaves no
    // half-filled result.
    doc.exists = true;
    doc.size = info.size();
    doc.modified = info.lastModified();

    QByteArray line;
    QByteArray portion;
    int inPortion = 0;
    int lastCount = 0;
    while (reader.next(line)) {
        portion += ConvertFromUnicode(tables, line);
        portion += textfile::CRLF;
        if (++inPortion == kLinesPerPortion) {
            doc.portions.append(std::move(portion));
            // A moved-from array has no dependable content, so the next portion starts from a
            // fresh one.
            portion = QByteArray();
            lastCount = inPortion;
            inPortion = 0;
        }
    }
    if (inPortion > 0) {
        doc.portions.append(std::move(portion));
        lastCount = inPortion;
    }
    // With 250 lines there are 3 portions and lastCount is 50: 300 + 50 - 100 = 250. With exactly
    // 200, lastCount is 100 and the result is 200. An empty file keeps 0.
    if (!doc.portions.isEmpty())
        doc.lineCount = qint64(doc.portions.size()) * kLinesPerPortion + lastCount - kLinesPerPortion;
    return doc;
}

void SaveDocument(const ConversionTables &tables, const QString &path, const QList<QByteArray> &portions)
{
    textfile::ReplacingFile file(path);
    for (const QByteArray &portion : portions)
        file.write(ConvertToUnicode(tables, portion));
    file.commit();
}

QString FileLabelText(const QLocale &locale, const QString &path, const LoadedDocument &doc)
{
    return path + QStringLiteral("  ") + formats::groupedNumber(locale, doc.size) + QStringLiteral("  ") +
           formats::dateTimeText(locale, doc.modified);
}

void Document::clear()
{
    portions_.clear();
    current_ = 0;
    changed_ = false;
    portionChanged_ = false;
}

void Document::load(QList<QByteArray> portions)
{
    portions_ = std::move(portions);
    current_ = 0;
    changed_ = false;
    portionChanged_ = false;
}

void Document::takeShown(const std::function<QByteArray()> &shownText)
{
    // An unedited portion keeps its stored bytes. When the flag is set, current_ must be a valid
    // index.
    if (portionChanged_)
        portions_[current_] = shownText();
}

void Document::setShown(int index)
{
    current_ = index;
    // Only the portion flag is cleared; changed_ stays set, as edits to other portions are still
    // unsaved.
    portionChanged_ = false;
}

bool Document::markEdited()
{
    portionChanged_ = true;
    if (changed_)
        return false;
    changed_ = true;
    return true;
}

void Document::markSaved()
{
    changed_ = false;
    portionChanged_ = false;
}

} // namespace editor
