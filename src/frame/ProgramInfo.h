#pragma once
// Program information and the help launch.
#include "common/Module1.h"
#include "common/Platform.h"

#include <QString>

namespace frame {

// The lines of the information box, joined by single line feeds: the title, the
// program directory, FilesDir, the data (current) directory, an empty line and
// the notice line. programDir is shown without a separator at its end unless it
// is a root.
QString InformationText(const Module1 &m, const QString &programDir);

// Starts HelpCommand without arguments and without waiting; a failed start is
// reported with "When loading help: ".
void RunHelp(Module1 &m, Platform &platform);

} // namespace frame
