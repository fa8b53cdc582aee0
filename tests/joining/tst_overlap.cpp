// The overlap search of stage B to C against the straightforward search it replaces:
// the first line looked up from the window's start, the match followed line by line,
// and where it breaks off every later start tried in turn. Both must give the same
// step and the same place for every line, on random pieces over a few distinct
// lines (so that lines repeat everywhere) and on floods of one line.
#include "joining/Overlap.h"

#include <QRandomGenerator>
#include <QtTest>

using joining::OverlapSearch;
using Step = OverlapSearch::Step;

namespace {

// One step: its kind and the match it leaves (for NoFit, the match of the lines before).
struct Outcome {
    Step step;
    qsizetype start;
    qsizetype length;
    bool operator==(const Outcome &) const = default;
};

char *toString(const Outcome &o)
{
    static const char *const names[] = {"Inside", "PastEnd", "NoFit"};
    return QTest::toString(QByteArray(names[int(o.step)]) + ' ' + QByteArray::number(o.start) + '+' +
                           QByteArray::number(o.length));
}

QList<Outcome> straightforward(const QList<QByteArray> &window, const QList<QByteArray> &piece)
{
    QList<Outcome> out;
    const qsizetype last = window.size() - 1;
    qsizetype start = 0;
    qsizetype end = -1;
    for (const QByteArray &line : piece) {
        if (end < 0) {
            start = end = window.indexOf(line);
            if (start < 0) {
                out.append({Step::NoFit, 0, 0});
                return out;
            }
        } else if (end + 1 > last) {
            out.append({Step::PastEnd, start, end - start + 1});
            return out;
        } else if (window.at(end + 1) == line) {
            ++end;
        } else {
            const qsizetype n = end - start + 1;
            qsizetype found = -1;
            for (qsizetype s = start + 1; found < 0 && s <= last - n; ++s) {
                bool same = window.at(s + n) == line;
                for (qsizetype k = 0; same && k < n; ++k)
                    same = window.at(s + k) == window.at(start + k);
                if (same)
                    found = s;
            }
            if (found < 0) {
                out.append({Step::NoFit, start, n});
                return out;
            }
            start = found;
            end = found + n;
        }
        out.append({Step::Inside, start, end - start + 1});
    }
    return out;
}

QList<Outcome> searched(const QList<QByteArray> &window, const QList<QByteArray> &piece)
{
    QList<Outcome> out;
    OverlapSearch search(window);
    for (const QByteArray &line : piece) {
        const Step step = search.take(line);
        if (step == Step::NoFit && search.linesTaken() == 1)
            out.append({step, 0, 0});
        else
            out.append({step, search.matchStart(), search.matchEnd() - search.matchStart() + 1});
        if (step != Step::Inside)
            break;
    }
    return out;
}

QList<QByteArray> linesOf(const char *letters)
{
    QList<QByteArray> out;
    for (const char *c = letters; *c; ++c)
        out.append(QByteArray(1, *c));
    return out;
}

QList<QByteArray> randomLines(QRandomGenerator &random, int count, int distinct)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i)
        out.append(":)" + QByteArray::number(random.bounded(distinct)));
    return out;
}

// A flood: one utterance many times, with now and then another one in it.
QList<QByteArray> floodLines(QRandomGenerator &random, int count, int breakEvery)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i)
        out.append(random.bounded(breakEvery) == 0 ? "<b>ewa:</b> dosc!<br>" : "<b>olek:</b> :D<br>");
    return out;
}

} // namespace

class TestOverlap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void givenCases_data()
    {
        QTest::addColumn<QList<QByteArray>>("window");
        QTest::addColumn<QList<QByteArray>>("piece");
        QTest::addColumn<QList<Outcome>>("expected");
        QTest::newRow("repeated line moves the overlap")
            << linesOf("xyxzw") << linesOf("xzwv")
            << QList<Outcome>{{Step::Inside, 0, 1}, {Step::Inside, 2, 2}, {Step::Inside, 2, 3}, {Step::PastEnd, 2, 3}};
        QTest::newRow("overlap that breaks off")
            << linesOf("abcd") << linesOf("cxy") << QList<Outcome>{{Step::Inside, 2, 1}, {Step::NoFit, 2, 1}};
        QTest::newRow("first line nowhere") << linesOf("abcd") << linesOf("pq") << QList<Outcome>{{Step::NoFit, 0, 0}};
        QTest::newRow("piece inside the window")
            << linesOf("abcd") << linesOf("bc") << QList<Outcome>{{Step::Inside, 1, 1}, {Step::Inside, 1, 2}};
        // A place that reaches the window's end is not one the search may move to.
        QTest::newRow("flood ending the window")
            << linesOf("aaaa") << linesOf("aab")
            << QList<Outcome>{{Step::Inside, 0, 1}, {Step::Inside, 0, 2}, {Step::NoFit, 0, 2}};
        QTest::newRow("flood moved to its end")
            << linesOf("aaab") << linesOf("aab")
            << QList<Outcome>{{Step::Inside, 0, 1}, {Step::Inside, 0, 2}, {Step::Inside, 1, 3}};
    }
    void givenCases()
    {
        QFETCH(QList<QByteArray>, window);
        QFETCH(QList<QByteArray>, piece);
        QFETCH(QList<Outcome>, expected);
        QCOMPARE(straightforward(window, piece), expected);
        QCOMPARE(searched(window, piece), expected);
    }

    void sameAsStraightforward_data()
    {
        QTest::addColumn<int>("shape"); // 0: random over `distinct` lines, 1: flood broken about every `distinct` lines
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("longest");
        QTest::newRow("random, 1 line") << 0 << 1 << 12;
        QTest::newRow("random, 2 lines") << 0 << 2 << 12;
        QTest::newRow("random, 3 lines") << 0 << 3 << 20;
        QTest::newRow("random, 5 lines") << 0 << 5 << 40;
        QTest::newRow("flood, rarely broken") << 1 << 20 << 200;
        QTest::newRow("flood, often broken") << 1 << 4 << 60;
    }
    void sameAsStraightforward()
    {
        QFETCH(int, shape);
        QFETCH(int, distinct);
        QFETCH(int, longest);
        QRandomGenerator random(20050103u + quint32(shape * 100 + distinct));
        for (int round = 0; round < 3000; ++round) {
            const int windowSize = 1 + random.bounded(longest);
            const int pieceSize = 1 + random.bounded(longest);
            QList<QByteArray> window =
                shape == 0 ? randomLines(random, windowSize, distinct) : floodLines(random, windowSize, distinct);
            QList<QByteArray> piece =
                shape == 0 ? randomLines(random, pieceSize, distinct) : floodLines(random, pieceSize, distinct);
            // Most real pieces begin inside the window: take up a random stretch of it.
            if (random.bounded(2) == 0) {
                const int from = random.bounded(windowSize);
                piece = window.mid(from, random.bounded(windowSize - from) + 1) + piece;
            }
            const QList<Outcome> expected = straightforward(window, piece);
            const QList<Outcome> got = searched(window, piece);
            if (got != expected) {
                qDebug() << "window" << window << "piece" << piece;
                QCOMPARE(got, expected);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestOverlap)
#include "tst_overlap.moc"
