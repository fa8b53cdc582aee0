#pragma once
// The program-wide state shared by the windows: directories, fixed paths, the
// document name, the selected transcript header and the two parse buffers.
// One instance lives for the whole run; tests start from a fresh one.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct Module1 {
    QString ProgramTitle;
    QString LogPath;
    QString HelpCommand;
    QString GGPath;
    QString DocPath;
    QString FilesDir; // always ends with the directory separator
    QString SentFile;
    QString THPrefix;
    QString IniPath;
    QString MHPath;
    QString THPath;
    QString TTPath;
    QString GHPath;
    QString GTPath;
    // Header and trailer templates of the index page.
    QString IHPath;
    QString ITPath;
    int THIndex = 0;
    int THLast = 0;
    // Header ids of the transcript header menu, index = menu entry index.
    // The menu captions are "T&H - " + id.
    QStringList THIds{QStringLiteral("czat")};
    // The file of each entry in FilesDir, as it is written on disk (the listing
    // ignores letter case); empty where the entry has no file found.
    QStringList THFiles;
    QString ChosenFile;
    QString ChooserPattern;
    QString EditPath;
    QByteArray DateText;
    QByteArray TextBuffer;
    QByteArray WordBuffer;
};

// Removes and returns the first line of TextBuffer (up to the first CR LF).
QByteArray NextLine(Module1 &m);

// Removes and returns the first blank-separated word of WordBuffer; the rest keeps
// no leading blanks. A buffer that begins with a blank yields an empty word.
QByteArray NextWord(Module1 &m);

// The platform's directory separator, and a path with one appended unless it ends in one.
QChar dirSeparator();
QString withTrailingSeparator(const QString &dir);
