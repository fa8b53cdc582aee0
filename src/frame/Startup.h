#pragma once
// Start-up: the program's title and log, the three directories and the fixed paths
// from the command line, and what to do with the file named there.
#include "common/Module1.h"
#include "common/Platform.h"

#include <QString>

namespace frame {

// ProgramTitle and LogPath.
void InitModule(Module1 &m);

// Fixes HelpCommand, GGPath, DocPath, FilesDir, the current (data) directory and the
// fixed paths from the command-line argument (the whole text, one path).
// programDir is the directory of the running executable.
void SetDirAndFiles(Module1 &m, Platform &platform, const QString &argument, const QString &programDir);

// THPrefix and the settings and template paths in FilesDir.
void SetFixedPaths(Module1 &m);

enum class StartAction { LoadPage, JoinSentFile, Nothing };

// Looks at DocPath's extension: a page is loaded; a ".txt" file moves to SentFile
// (DocPath becomes "") and is joined; anything else is left alone.
StartAction DispatchOnDocPath(Module1 &m);

} // namespace frame
