#pragma once
// Job windows whose closing does work or drops what the user typed close only on
// purpose: the Escape key, which a dialog takes for "close", does nothing there.
#include <QDialog>

namespace look {

void ignoreEscape(QDialog *window);

} // namespace look
