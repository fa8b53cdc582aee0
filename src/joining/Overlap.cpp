#include "joining/Overlap.h"

#include <utility>

namespace joining {

OverlapSearch::OverlapSearch(QList<QByteArray> window) : window_(std::move(window))
{
    // A piece mostly runs the window's length before it goes past it.
    piece_.reserve(window_.size() + 1);
    failure_.reserve(window_.size() + 1);
}

OverlapSearch::Step OverlapSearch::take(QByteArrayView line)
{
    const qsizetype n = piece_.size();
    piece_.append(line);
    qsizetype k = n == 0 ? 0 : failure_.at(n - 1);
    while (k > 0 && piece_.at(k) != line)
        k = failure_.at(k - 1);
    failure_.append(n > 0 && piece_.at(k) == line ? k + 1 : 0);

    if (n > 0 && end_ == window_.size() - 1)
        return Step::PastEnd;

    // The current match is the first place of the lines before this one, so no
    // earlier place can hold them together with this one: the scan goes on from
    // where it stopped.
    qsizetype q = matched_;
    for (qsizetype i = end_ + 1; i < window_.size(); ++i) {
        while (q > 0 && piece_.at(q) != window_.at(i))
            q = failure_.at(q - 1);
        if (piece_.at(q) == window_.at(i))
            ++q;
        if (q == n + 1) {
            end_ = i;
            matched_ = q;
            return Step::Inside;
        }
    }
    return Step::NoFit;
}

} // namespace joining
