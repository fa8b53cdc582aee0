#pragma once
// Connects the main window's File menu entries and its file label to the job
// windows: joining, manual joining, GG conversion, the template editor and the
// file chooser, and the import of mails from a mailbox and the mail header description.
#include "common/Module1.h"
#include "common/Platform.h"
#include "joining/Joining.h"

class frmMain;

void WireJobs(frmMain &w, Module1 &m, Platform &platform, joining::JoiningState &joining);
