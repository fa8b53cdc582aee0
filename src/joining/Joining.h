#pragma once
// Automatic joining: stage A to B (mail files to dated piece files) and stage B to C
// (pieces to pages). Both take the joining window's list text and give back its new
// text, the one-line message and the label states; they show no window of their own
// (message boxes go through the platform).
#include "common/Module1.h"
#include "common/Platform.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace joining {

class PieceHandOff;

// What the joining window keeps from one opening to the next.
struct JoiningState {
    int PageCount = 0;
    QString LastPage;
    // Set by the program's wiring: run at the end of the bear's join when both stages
    // ran; its words (for example "published 3") join the window's message.
    std::function<QString(QWidget *window)> afterOneClick;
};

// The joining window's text box and message line as a stage sees them.
struct StageIO {
    QByteArray text; // in: the list; out: the report (only when textChanged)
    bool textChanged = false;
    // lblMsg: in, its text before the stage; out, its text after (left as it was
    // where the stage says nothing).
    QString message;
    // "No such file ": the name to select in the list text (0-based, in characters).
    qsizetype selectStart = -1;
    qsizetype selectLength = 0;
    bool finished = false;     // the stage ran to its end
    bool listAccepted = false; // the stage got past its file list and began its work
    bool failed = false;       // the stage stopped on a failure it reported
    // The text is this stage's report, whole or up to a failure: the letters'
    // colours move on to the next stage.
    bool showsReport = false;
    // Called with a file name while it is being worked on, so the window can show it.
    std::function<void(const QString &)> progress;
    // Stage B to C: called with a page's name before the page is made (it may throw
    // FileFailure, which stops the stage as a failure to write the page would).
    std::function<void(const QString &)> pageOpening;
    // Called before the stage shows a message box, so that the window behind the
    // box already shows the text, the message and the colours the box speaks of.
    std::function<void(const StageIO &)> beforeBox;
    // A one-click run whose pieces are not kept hands them from stage A to stage B
    // here (see PieceHandOff.h): set it from HandOverPieces() for stage A and give
    // stage A's to stage B, which must then run.
    std::shared_ptr<PieceHandOff> handOff;
};

std::shared_ptr<PieceHandOff> HandOverPieces();

// Stage A to B. Returns true when the stage must stop (nothing to do or a failure).
bool RunA(Module1 &m, Platform &platform, StageIO &io);

struct JoinChoices {
    bool keepPieces = false;  // letter B light cyan: piece files stay after the stage
    bool nameByStamp = false; // letter C light cyan: pages named by day and time, replaced
    QString pagePrefix;       // header id followed by "-"
};

// Stage B to C. Fills state.PageCount and state.LastPage when it runs.
void RunB(Module1 &m, Platform &platform, JoiningState &state, const JoinChoices &choices, StageIO &io);

// The message of a one-click run after both stages: "A: " stage A's message,
// ", B: " and stage B's, or "stopped" when stage B stopped on a failure (its
// message line would still hold stage A's counts).
QString OneClickMessage(const QString &stageA, const StageIO &stageB);

} // namespace joining
