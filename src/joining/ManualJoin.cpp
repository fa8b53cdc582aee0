/*
 * Appends to a page the part of a text that follows the last line joined before. TakePiece has
 * WritePieceFile empty the text buffer into a piece file, then JoinPiece reads it back, looks for
 * LastLine and appends what comes after it. LastLine and TotalLines stay in the state from one
 * piece to the next.
 */
#include "joining/ManualJoin.h"

#include "common/TextFile.h"
#include "joining/FileFormats.h"

namespace joining {

namespace {

void logEntry(QByteArray &log, const char *prefix, const QByteArray &text)
{
    log += prefix;
    log += text;
    log += textfile::CRLF;
}
} // namespace

QString PieceFileName()
{
    return QStringLiteral("{ZorvikTemp}");
}

void WritePieceFile(Module1 &m, const QString &piecePath)
{
    textfile::OutputFile piece(piecePath, textfile::OutputFile::Truncate);
    while (!m.TextBuffer.isEmpty()) {
        QByteArray line = NextLine(m);
        // A line that starts no utterance is a continuation and is folded into the one before with
        // a blank; the very first line is taken whatever it is.
        while (!m.TextBuffer.isEmpty() && !IsUtterance(line)) {
            line += ' ';
            line += NextLine(m);
        }
        piece.writeLine(line);
    }
    piece.close();
}

int JoinPiece(ManualJoinState &state, const QString &piecePath, const QString &pagePath, QByteArray &log)
{
    textfile::LineReader piece(piecePath);
    textfile::OutputFile page(pagePath, textfile::OutputFile::Append);
    // With no last line known there is nothing to look for, and the whole piece is appended.
    bool appending = state.LastLine.isEmpty();
    int searched = 0;
    int appended = 0;
    QByteArray line;
    while (piece.next(line)) {
        line = textfile::trimBlanks(line);
        if (line.isEmpty())
            continue;
        if (appending) {
            page.writeLine(line);
            if (appended == 0)
                logEntry(log, "<< ", line);
            state.LastLine = line;
            ++appended;
            continue;
        }
        ++searched;
        // With LastLine "C" and a piece A, B, C, D, E, the log gets "xx 3", D and E are appended
        // and 2 is returned. Without a match nothing is appended and LastLine stays.
        if (line == state.LastLine) {
            logEntry(log, "xx ", QByteArray::number(searched));
            logEntry(log, "== ", line);
            appending = true;
        }
    }
    page.close();
    return appended;
}

int TakePiece(Module1 &m, ManualJoinState &state, const QString &piecePath, const QString &pagePath, QByteArray &log)
{
    WritePieceFile(m, piecePath);
    const int appended = JoinPiece(state, piecePath, pagePath, log);
    state.TotalLines += appended;
    logEntry(log, ">> ", state.LastLine);
    log += "++ " + QByteArray::number(appended) + " = " + QByteArray::number(state.TotalLines) + textfile::CRLF;
    return appended;
}

} // namespace joining
