#pragma once
// The main window's command "Create &P": asks before DocPath is overwritten, lets the
// user build the page in the receive window, then has the editor load the page and
// save it at once, so that its Polish letters are stored as character references.
#include "common/Module1.h"
#include "common/Platform.h"

#include <functional>

class QWidget;

// fileLoad loads DocPath into the editor and may throw textfile::FileFailure; save is
// the editor's save command, which reports its own failures. Failures before the
// save are reported as "When creating P: " with DocPath.
void CreateP(Module1 &m, Platform &platform, QWidget *parent, const std::function<void()> &fileLoad,
             const std::function<void()> &save);
