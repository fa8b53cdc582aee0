#pragma once
// The one-click run of both stages, as the joining window's bear and zorvik-join run
// it: stage A to B on the list, then, when it did not stop, stage B to C on its report.
//
// A run whose list holds imported mail files that no run has joined yet (PendingJoin)
// keeps that record up to date: the pages it begins are noted before they are made,
// and the files leave the record only when stage B to C has run to its end. A run that
// joins every such file first removes the pages an interrupted run began over them,
// which it writes anew.
#include "joining/Joining.h"

#include <QList>

#include <functional>

namespace joining {

struct OneClickRun {
    StageIO a; // in: the list and the message line; out: stage A to B's outcome
    StageIO b; // out: stage B to C's outcome (its callbacks are the caller's)
    bool ranB = false;
    QString message; // the message line after the run
    // Between the stages, with stage A's outcome, so a window can show it first.
    std::function<void(const StageIO &)> betweenStages;
};

// Returns true when the run stopped (stage A to B stopped, or stage B to C did not
// run to its end).
bool RunOneClick(Module1 &m, Platform &platform, JoiningState &state, const JoinChoices &choices, OneClickRun &run);

} // namespace joining
