#pragma once
// A page held in portions of at most 100 lines. Loading decodes every line and ends
// it with CR LF; saving encodes each portion and writes them one after the other.
#include "editor/Conversion.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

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

// "path  size  date time": the size with the locale's thousands separators.
QString FileLabelText(const QLocale &locale, const QString &path, const LoadedDocument &doc);

} // namespace editor
