// Any clipboard texts through manual joining: the input is cut at its NUL bytes into
// up to four pieces taken one after another. No crash; the piece file holds each
// utterance on one line with nothing lost; the page holds exactly the lines counted
// as appended, trimmed and non-empty, the first piece's whole and in order; the
// join point is the page's last line.
#include "FuzzDir.h"
#include "common/TextFile.h"
#include "joining/ManualJoin.h"

#include <cstdlib>

namespace {
QByteArray expectedPiece(QByteArray text)
{
    if (text.isEmpty())
        return {};
    if (text.endsWith("\r\n"))
        text.chop(2);
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            out += out.endsWith("<br>") ? QByteArrayView("\r\n") : QByteArrayView(" ");
            ++i;
        } else {
            out += text.at(i);
        }
    }
    return out + "\r\n";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QString piecePath = fuzzDir().filePath(joining::PieceFileName());
    const QString pagePath = fuzzDir().filePath(QStringLiteral("page.html"));
    const QList<QByteArray> parts =
        splitInput(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), 4);
    writeOrAbort(pagePath, QByteArray());

    Module1 m;
    joining::ManualJoinState state;
    QByteArray log;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        m.TextBuffer = parts.at(i);
        const int before = state.TotalLines;
        const int appended = joining::TakePiece(m, state, piecePath, pagePath, log);
        if (!m.TextBuffer.isEmpty() || state.TotalLines != before + appended)
            std::abort();

        // The piece file: the clipboard text, its last line break dropped, every other
        // break that does not follow "<br>" turned into a blank, and a line end after it.
        if (readOrAbort(piecePath) != expectedPiece(parts.at(i)))
            std::abort();

        if (i == 0) {
            QList<QByteArray> whole;
            for (const QByteArray &line : textfile::splitLines(readOrAbort(piecePath))) {
                const QByteArray t = textfile::trimBlanks(line);
                if (!t.isEmpty())
                    whole.append(t);
            }
            if (textfile::splitLines(readOrAbort(pagePath)) != whole)
                std::abort();
        }
    }
    const QList<QByteArray> page = textfile::splitLines(readOrAbort(pagePath));
    if (page.size() != state.TotalLines)
        std::abort();
    for (const QByteArray &line : page) {
        if (line.isEmpty() || textfile::trimBlanks(line) != line)
            std::abort();
    }
    if (!page.isEmpty() && page.last() != state.LastLine)
        std::abort();
    return 0;
}
