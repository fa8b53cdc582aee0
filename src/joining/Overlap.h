#pragma once
// Where a piece takes up the window of recent lines (stage B to C).
//
// The piece's lines come one by one. After each, the lines read so far stand in the
// window at the lowest index where all of them occur, one for one, wholly inside the
// window; the search for that place never goes back, so a piece and its window cost
// time in proportion to their lengths, however often one line repeats in them (a
// chat flood). This is the Knuth-Morris-Pratt search with the piece as the pattern,
// which grows by one line at each step: the scan of the window stops where the lines
// read so far end and goes on from there when the next line comes.
#include <QByteArray>
#include <QList>

namespace joining {

class OverlapSearch {
public:
    // The window must not be empty.
    explicit OverlapSearch(QList<QByteArray> window);

    enum class Step {
        Inside,  // the lines read so far stand in the window at matchStart() to matchEnd()
        PastEnd, // the match before this line ended with the window: this line is the first new one
        NoFit,   // the lines read so far occur nowhere wholly inside the window
    };
    // Takes the piece's next line, which (as the lines before it) must stay as it is
    // while the search lasts. After PastEnd or NoFit the search is over, and
    // matchStart() and matchEnd() still give the match of the lines before this one.
    Step take(QByteArrayView line);

    qsizetype matchStart() const { return end_ - matched_ + 1; }
    qsizetype matchEnd() const { return end_; }
    // The piece's lines taken so far, the last one included.
    qsizetype linesTaken() const { return piece_.size(); }

private:
    QList<QByteArray> window_;
    QList<QByteArrayView> piece_;
    // failure_[k]: the length of the longest proper prefix of the piece's first k + 1
    // lines that is also a suffix of them.
    QList<qsizetype> failure_;
    qsizetype end_ = -1;    // the window index where the current match ends
    qsizetype matched_ = 0; // the length of the current match: all piece lines before the last one
};

} // namespace joining
