#pragma once
// The main window's GG commands. Both replace the document without asking about
// unsaved changes; the overwrite questions are their only questions.
#include "common/Module1.h"
#include "common/Platform.h"

#include <functional>

class QWidget;

// "Create &G from File": asks before DocPath is overwritten, begins it with the GG
// header, lets the user convert GGPath in the GG window, appends the GG trailer and
// has the editor load the page (fileLoad may throw textfile::FileFailure). Failures
// are reported as "When creating G: " with GGPath, CR LF and DocPath.
void CreateG(Module1 &m, Platform &platform, QWidget *parent, const std::function<void()> &fileLoad);

// "Create G from &Clipboard": stores the clipboard's text as "gg.txt" (asking before
// it is overwritten), makes it GGPath and calls CreateG. Failures before CreateG are
// reported as "When creating GC: " with DocPath.
void CreateGC(Module1 &m, Platform &platform, QWidget *parent, const std::function<void()> &fileLoad);
