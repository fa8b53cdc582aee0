#pragma once
// The document as readers of the published page see it: opened in the desktop's web
// browser.
#include "common/Module1.h"
#include "common/Platform.h"

namespace frame {

// Opens DocPath through its file URL. A document not on disk (none loaded, or never
// saved) and a browser that cannot be opened are reported as problems.
void ShowInBrowser(Module1 &m, Platform &platform);

} // namespace frame
