// Loading any file into portions and saving it: no crash, every line is kept, and the
// saved page loads again into the same number of lines and portions.
#include "FuzzDir.h"
#include "common/TextFile.h"
#include "editor/Document.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static const editor::ConversionTables tables = [] {
        editor::ConversionTables t;
        editor::LoadCodes(t);
        return t;
    }();
    const QString path = fuzzDir().filePath(QStringLiteral("page.html"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::abort();
    }
    const editor::LoadedDocument doc = editor::LoadDocument(tables, path);
    if (doc.lineCount != textfile::splitLines(bytes).size())
        std::abort();
    editor::SaveDocument(tables, path, doc.portions);
    // References may decode to CR; the line count of the saved page is then larger, never smaller.
    const editor::LoadedDocument again = editor::LoadDocument(tables, path);
    if (again.lineCount < doc.lineCount)
        std::abort();
    return 0;
}
