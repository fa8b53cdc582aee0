#pragma once
// Manual joining of one transcript piece taken from the clipboard. The piece is
// first written to the piece file with one utterance per line (lines that do not
// end in "<br>" are joined to the next one with a blank), then read back and
// joined to the page: the first piece is appended whole; every later piece is
// searched for the page's last line and only what follows it is appended.
// Each step is written to the window's log as it happens.
#include "common/Module1.h"

#include <QByteArray>
#include <QString>

namespace joining {

// The temporary piece file, in the data directory.
QString PieceFileName();

// What the receive window keeps while it is open.
struct ManualJoinState {
    QByteArray LastLine; // the page's last appended line: the next piece's join point
    int TotalLines = 0;  // lines appended since the window opened
};

// Empties TextBuffer into the piece file, one utterance per line. Nothing is trimmed.
// Throws textfile::FileFailure.
void WritePieceFile(Module1 &m, const QString &piecePath);

// Reads the piece file and appends to the page what continues it, logging "<< ",
// "xx " and "== " entries as they happen. Returns the number of lines appended.
// Lines are trimmed of blanks; blank lines are skipped and not counted. Throws
// textfile::FileFailure: lines appended before it stay in the page and LastLine
// names the last of them.
int JoinPiece(ManualJoinState &state, const QString &piecePath, const QString &pagePath, QByteArray &log);

// One click: writes TextBuffer to the piece file, joins it, adds the count to
// TotalLines and logs ">> " and "++ ". On a failure TotalLines stays as it was.
// Throws textfile::FileFailure.
int TakePiece(Module1 &m, ManualJoinState &state, const QString &piecePath, const QString &pagePath, QByteArray &log);

} // namespace joining
