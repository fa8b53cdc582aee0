#pragma once
// A page held in portions of at most 100 lines. Loading decodes every line and ends
// it with CR LF; saving encodes each portion and writes them one after the other.
#include "editor/Conversion.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>

namespace editor {

constexpr int kLinesPerPortion = 100;

struct LoadedDocument {
    bool exists = false; // false: the name is empty or names no file
    QList<QByteArray> portions;
    qint64 lineCount = 0; // portions x 100 + lines of the last - 100
    qint64 size = 0;
    QDateTime modified;
};

// Throws textfile::FileFailure when an existing name cannot be read (a directory,
// no permission). Accepts any bytes: lines split at CR LF or a lone CR.
LoadedDocument LoadDocument(const ConversionTables &tables, const QString &path);

// Replaces the file through a temporary file beside it. Throws textfile::FileFailure.
void SaveDocument(const ConversionTables &tables, const QString &path, const QList<QByteArray> &portions);

// The page being edited: its portions, the one on show in the text box, and whether
// that portion or the document changed since it was loaded or saved. The text box
// keeps the text of the portion on show; it comes back into the portions only when
// another portion is shown or the page is saved.
class Document {
public:
    void clear();
    void load(QList<QByteArray> portions);
    qsizetype portionCount() const { return portions_.size(); }
    bool isEmpty() const { return portions_.isEmpty(); }
    const QByteArray &portion(qsizetype index) const { return portions_.at(index); }
    int current() const { return current_; }
    bool changed() const { return changed_; }

    // Keeps the text box's text, which shownText gives, as the portion on show when
    // that was edited (only then is the text box read).
    void takeShown(const std::function<QByteArray()> &shownText);
    // Records that the text box now shows portion index.
    void setShown(int index);
    // An edit of the portion on show; true when it is the document's first unsaved one.
    bool markEdited();
    // The portions as they are to be written, after takeShown.
    const QList<QByteArray> &portions() const { return portions_; }
    void markSaved();

private:
    QList<QByteArray> portions_;
    int current_ = 0;
    bool changed_ = false;
    bool portionChanged_ = false;
};

// "path  size  date time": the size with the locale's thousands separators.
QString FileLabelText(const QLocale &locale, const QString &path, const LoadedDocument &doc);

} // namespace editor
