#include "mailbox/DescribeHeader.h"

#include "common/Cp1250.h"
#include "common/Module1.h"
#include "common/TextFile.h"
#include "joining/FileFormats.h"
#include "joining/MailHeader.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace mailbox {

namespace {

using textfile::CRLF;

// ---- words as stage A to B takes them ----

QList<QByteArray> stageWords(const QByteArray &text)
{
    Module1 m;
    m.WordBuffer = text;
    QList<QByteArray> words;
    for (QByteArray w = NextWord(m); !w.isEmpty(); w = NextWord(m))
        words.append(w);
    return words;
}

bool isUtterance(const QByteArray &line)
{
    return joining::IsUtterance(line);
}

bool startsWithBlank(const QByteArray &line)
{
    return !line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t');
}

QByteArray keyOf(const QByteArray &line)
{
    const qsizetype blank = line.indexOf(' ');
    return blank < 0 ? line : line.left(blank);
}

// "Key: value" or "Key:": a first word ending with a colon, not a line of a transcript.
bool isFieldLine(const QByteArray &line)
{
    if (line.isEmpty() || startsWithBlank(line) || isUtterance(line))
        return false;
    const QByteArray key = keyOf(line);
    return key.size() >= 2 && key.endsWith(':') && !key.contains('<') && !key.contains('\t');
}

bool isKeyAlone(const QByteArray &line)
{
    return isFieldLine(line) && textfile::trimBlanks(line) == keyOf(line);
}

// ---- the words of a date ----

enum class Form { English, Genitive, Nominative, Short, Count };

const std::array<std::array<const char16_t *, 12>, 4> kMonthNames{{
    {u"january", u"february", u"march", u"april", u"may", u"june", u"july", u"august", u"september", u"october",
     u"november", u"december"},
    {u"stycznia", u"lutego", u"marca", u"kwietnia", u"maja", u"czerwca", u"lipca", u"sierpnia", u"września",
     u"października", u"listopada", u"grudnia"},
    {u"styczeń", u"luty", u"marzec", u"kwiecień", u"maj", u"czerwiec", u"lipiec", u"sierpień", u"wrzesień",
     u"październik", u"listopad", u"grudzień"},
    {u"sty", u"lut", u"mar", u"kwi", u"maj", u"cze", u"lip", u"sie", u"wrz", u"paź", u"lis", u"gru"},
}};

// A month word: its bare name, the punctuation after it and the forms it belongs to
// (English counts its three-letter abbreviations too, as stage A to B reads both).
struct MonthWord {
    QString bare;
    QString suffix;
    unsigned forms = 0; // bit per Form
};

std::optional<MonthWord> monthWord(const QByteArray &word)
{
    MonthWord w;
    w.bare = cp1250::toUnicode(word);
    if (w.bare.endsWith(QLatin1Char(',')) || w.bare.endsWith(QLatin1Char('.'))) {
        w.suffix = w.bare.right(1);
        w.bare.chop(1);
    }
    for (int form = 0; form < 4; ++form) {
        for (const char16_t *name : kMonthNames[form]) {
            const QString full = QString::fromUtf16(name);
            const bool english = form == 0;
            if (w.bare.compare(full, Qt::CaseInsensitive) == 0 ||
                (english && w.bare.size() == 3 && full.startsWith(w.bare, Qt::CaseInsensitive)))
                w.forms |= 1U << form;
        }
    }
    // Stage A to B allows only a comma after an English month.
    if ((w.forms & 1U) && w.suffix == QStringLiteral("."))
        w.forms &= ~1U;
    if (w.forms == 0)
        return std::nullopt;
    return w;
}

enum class Kind { Other, Year, Time, Month, Small, Clock12 };

Kind kindOf(const QByteArray &word)
{
    static const QRegularExpression year(QStringLiteral("^[12]\\d{3},?$"));
    static const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d{1,2}(:\\d{1,2})?$"));
    static const QRegularExpression small(QStringLiteral("^\\d{1,2},?$"));
    static const QRegularExpression clock12(QStringLiteral("^([ap]\\.?m\\.?)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(word);
    if (year.match(text).hasMatch())
        return Kind::Year;
    if (time.match(text).hasMatch())
        return Kind::Time;
    if (small.match(text).hasMatch()) {
        const int n = text.left(2).remove(QLatin1Char(',')).toInt();
        return n >= 1 && n <= 31 ? Kind::Small : Kind::Other;
    }
    if (clock12.match(text).hasMatch())
        return Kind::Clock12;
    return monthWord(word) ? Kind::Month : Kind::Other;
}

int smallValue(const QByteArray &word)
{
    return QByteArray(word).replace(',', "").toInt();
}

// Where the parts of a date stand among the words of one mail's date value.
struct DateShape {
    QList<Kind> kinds;
    int year = -1, time = -1, month = -1;
    QList<int> smalls;
    bool clock12 = false;
};

std::optional<DateShape> dateShape(const QList<QByteArray> &words)
{
    DateShape s;
    int years = 0, times = 0, months = 0;
    for (int i = 0; i < words.size(); ++i) {
        const Kind k = kindOf(words.at(i));
        s.kinds.append(k);
        switch (k) {
        case Kind::Year: s.year = i, ++years; break;
        case Kind::Time: s.time = i, ++times; break;
        case Kind::Month: s.month = i, ++months; break;
        case Kind::Small: s.smalls.append(i); break;
        case Kind::Clock12: s.clock12 = true; break;
        case Kind::Other: break;
        }
    }
    if (years != 1 || times != 1 || months > 1)
        return std::nullopt;
    if (months == 1 ? s.smalls.size() != 1 : s.smalls.size() != 2)
        return std::nullopt;
    return s;
}

// The date value a line gives: the words after its key, or those of the next line
// when the key stands alone.
struct DateValue {
    QList<QByteArray> words;
    bool onNextLine = false;
};

std::optional<DateValue> dateValueAt(const QList<QByteArray> &lines, qsizetype i)
{
    if (!isFieldLine(lines.at(i)))
        return std::nullopt;
    DateValue v;
    v.words = stageWords(lines.at(i)).mid(1);
    if (v.words.isEmpty()) {
        if (i + 1 >= lines.size() || startsWithBlank(lines.at(i + 1)) || isUtterance(lines.at(i + 1)))
            return std::nullopt;
        v.words = stageWords(lines.at(i + 1));
        v.onNextLine = true;
    }
    if (!dateShape(v.words))
        return std::nullopt;
    return v;
}

// Each line's date value, found once: the description looks at the same header
// lines for every start line it tries.
class DateValues {
public:
    explicit DateValues(const QList<QByteArray> &lines) : lines_(lines), known_(size_t(lines.size())) {}
    const std::optional<DateValue> &at(qsizetype i) const
    {
        auto &slot = known_[size_t(i)];
        if (!slot)
            slot = dateValueAt(lines_, i);
        return *slot;
    }

private:
    const QList<QByteArray> &lines_;
    mutable std::vector<std::optional<std::optional<DateValue>>> known_;
};

// ---- mails ----

// A mail header block: [first, last], the empty lines after it, and the lines after
// those up to the first utterance (a document head many mail programs put there).
struct Block {
    qsizetype first = 0;
    qsizetype last = 0;
    int blanksAfter = 0;
    int lead = 0;
    bool transcript = false;
    bool damagedDate = false; // its date key stands there, but no date can be read from it
};

bool isDateKey(const QByteArray &key);

// The header blocks of the file: every block of field lines that holds a date, or a
// known date key whose date cannot be read (a damaged mail, to be named when left out).
QList<Block> headerBlocks(const QList<QByteArray> &lines, const DateValues &dateValues)
{
    QList<Block> blocks;
    qsizetype i = 0;
    while (i < lines.size()) {
        if (!isFieldLine(lines.at(i))) {
            ++i;
            continue;
        }
        Block b;
        b.first = i;
        bool dated = false, dateKey = false;
        while (i < lines.size()) {
            const QByteArray &line = lines.at(i);
            if (isFieldLine(line)) {
                dated = dated || dateValues.at(i).has_value();
                dateKey = dateKey || isDateKey(keyOf(line));
                if (isKeyAlone(line) && i + 1 < lines.size() && !lines.at(i + 1).isEmpty() &&
                    !isFieldLine(lines.at(i + 1)) && !isUtterance(lines.at(i + 1)))
                    ++i; // its value on the next line
            } else if (!(startsWithBlank(line) && !textfile::trimBlanks(line).isEmpty() && !isUtterance(line))) {
                break; // neither a field nor its folded continuation
            }
            b.last = i++;
        }
        if (!dated && !dateKey)
            continue;
        b.damagedDate = !dated;
        while (i < lines.size() && textfile::trimBlanks(lines.at(i)).isEmpty()) {
            ++b.blanksAfter;
            ++i;
        }
        blocks.append(b);
    }
    for (qsizetype k = 0; k < blocks.size(); ++k) {
        const qsizetype end = k + 1 < blocks.size() ? blocks.at(k + 1).first : lines.size();
        Block &b = blocks[k];
        const qsizetype body = b.last + 1 + b.blanksAfter;
        for (qsizetype j = body; j < end && !b.transcript; ++j) {
            b.transcript = isUtterance(lines.at(j));
            if (b.transcript)
                b.lead = static_cast<int>(j - body);
        }
    }
    return blocks;
}

QString quoted(const QByteArray &line)
{
    return QLatin1Char('"') + cp1250::toUnicode(line) + QLatin1Char('"');
}

// ---- the description from one choice of start line ----

struct Attempt {
    joining::MailHeader header;
    QString missing;
};

bool isDateKey(const QByteArray &key)
{
    static const QStringList known{QStringLiteral("date:"),    QStringLiteral("data:"),    QStringLiteral("sent:"),
                                   QStringLiteral("wysłano:"), QStringLiteral("wysłany:"), QStringLiteral("datum:")};
    return known.contains(cp1250::toUnicode(key).toLower());
}

// The month block from the month words the mails show; empty names for English or numbers.
std::optional<std::array<QByteArray, 13>> monthNames(const QList<QByteArray> &shown, bool &english, QString &missing)
{
    unsigned forms = (1U << 4) - 1;
    QString suffix;
    int letterCase = -1; // 0 lower, 1 capitalised, 2 upper
    QStringList bare;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const MonthWord w = *monthWord(shown.at(i));
        forms &= w.forms;
        if (i == 0)
            suffix = w.suffix;
        else if (w.suffix != suffix)
            forms &= 1U; // only English tolerates a comma here and there
        bare.append(w.bare);
        const int c = w.bare == w.bare.toLower()                                     ? 0
                      : w.bare == w.bare.toUpper()                                   ? 2
                      : w.bare == w.bare.left(1).toUpper() + w.bare.mid(1).toLower() ? 1
                                                                                     : 3;
        if (letterCase == -1 || letterCase == c)
            letterCase = c;
        else
            letterCase = 3;
    }
    if (forms == 1U) {
        english = true;
        return std::array<QByteArray, 13>{};
    }
    bare.removeDuplicates();
    if (forms == 0) {
        missing = QStringLiteral("the month words (") + bare.join(QStringLiteral(", ")) +
                  QStringLiteral(") are not all of one form of month names");
        return std::nullopt;
    }
    if ((forms & (forms - 1)) != 0) {
        missing = QStringLiteral("the month words (") + bare.join(QStringLiteral(", ")) +
                  QStringLiteral(") fit more than one form of month names; a mail of another month would decide");
        return std::nullopt;
    }
    if (letterCase == 3) {
        missing = QStringLiteral("the month words (") + bare.join(QStringLiteral(", ")) +
                  QStringLiteral(") are written in different letter cases");
        return std::nullopt;
    }
    int form = 0;
    while (!(forms & (1U << form)))
        ++form;
    std::array<QByteArray, 13> names;
    for (int k = 0; k < 12; ++k) {
        QString name = QString::fromUtf16(kMonthNames[form][k]);
        if (letterCase == 1)
            name = name.left(1).toUpper() + name.mid(1);
        else if (letterCase == 2)
            name = name.toUpper();
        names[k + 1] = cp1250::fromUnicode(name + suffix);
    }
    english = false;
    return names;
}

// The date key, sequence and month names from the date values of every mail.
bool describeDate(const QList<DateValue> &values, joining::MailHeader &h, QString &missing)
{
    QList<DateShape> shapes;
    for (const DateValue &v : values)
        shapes.append(*dateShape(v.words));
    const DateShape &first = shapes.first();
    for (const DateShape &s : shapes) {
        if (s.year != first.year || s.time != first.time || s.month != first.month || s.smalls != first.smalls) {
            missing = QStringLiteral("the dates of the mails are written in different layouts");
            return false;
        }
        if (s.clock12 || s.kinds.value(s.time + 1) == Kind::Clock12) {
            missing = QStringLiteral("the dates use a 12-hour clock (AM/PM), which stage A to B cannot read");
            return false;
        }
    }
    int day = -1, month = first.month;
    if (month >= 0) {
        day = first.smalls.first();
    } else {
        const int a = first.smalls.at(0), b = first.smalls.at(1);
        bool aDay = false, bDay = false;
        for (const DateValue &v : values) {
            aDay = aDay || smallValue(v.words.at(a)) > 12;
            bDay = bDay || smallValue(v.words.at(b)) > 12;
        }
        if (aDay == bDay) {
            missing = aDay ? QStringLiteral("the numeric dates have no word that is always a month")
                           : QStringLiteral("the numeric dates cannot tell the day from the month: no mail "
                                            "shows a day above 12");
            return false;
        }
        day = aDay ? a : b;
        month = aDay ? b : a;
    }
    const int length = std::max({first.year, first.time, month, day}) + 1;
    QByteArray sequence(length, '0');
    sequence[first.year] = '1';
    sequence[month] = '2';
    sequence[day] = '3';
    sequence[first.time] = '4';
    h.DateSequence = sequence;

    h.MonthsGiven = false;
    if (first.month >= 0) {
        QList<QByteArray> shown;
        for (const DateValue &v : values)
            shown.append(v.words.at(first.month));
        bool english = false;
        const auto names = monthNames(shown, english, missing);
        if (!names)
            return false;
        if (!english) {
            h.MonthsGiven = true;
            h.MonthNames = *names;
        }
    }
    return true;
}

// Where the date line can stand, counted back from the last header line (the same
// place in every mail, as every start line leaves headers of one length after it):
// for each distance e, the largest distance up to e at which every mail holds a date
// (any, and one whose key is a known date key), or -1. A start line whose header
// reaches back c lines takes its date line from the entry c - 1, so trying every
// start line costs no more than reading the header once.
struct DatePlaces {
    QList<qsizetype> any;
    QList<qsizetype> keyed;
};

DatePlaces datePlaces(const QList<QByteArray> &lines, const QList<Block> &mails, const DateValues &dateValues)
{
    qsizetype reach = std::numeric_limits<qsizetype>::max();
    for (const Block &b : mails)
        reach = std::min(reach, b.last - b.first + 1);
    DatePlaces places;
    qsizetype any = -1, keyed = -1;
    for (qsizetype e = 0; e < reach; ++e) {
        const bool all = std::all_of(mails.begin(), mails.end(),
                                     [&](const Block &b) { return dateValues.at(b.last - e).has_value(); });
        if (all) {
            any = e;
            if (isDateKey(keyOf(lines.at(mails.first().last - e))))
                keyed = e;
        }
        places.any.append(any);
        places.keyed.append(keyed);
    }
    return places;
}

// The description when the mails start at the lines starts (one per transcript mail).
Attempt describeFrom(const QList<QByteArray> &lines, const QList<Block> &mails, const QList<qsizetype> &starts,
                     const DateValues &dateValues, const DatePlaces &places)
{
    Attempt a;
    joining::MailHeader &h = a.header;
    h.HeaderLines.append(lines.at(starts.first()));

    // The lines after the start, position by position, must have the same shape in every mail.
    const Block &b0 = mails.first();
    const qsizetype count = b0.last - starts.first();
    for (qsizetype k = 0; k < mails.size(); ++k) {
        if (mails.at(k).last - starts.at(k) != count) {
            a.missing = QStringLiteral("the headers of the transcript mails differ in length after ") +
                        quoted(h.HeaderLines.first());
            return a;
        }
    }
    // The first line after the start that holds a date in every mail, or the first
    // such line whose key is a known date key.
    std::optional<qsizetype> dateAt; // offset from the start
    if (count > 0) {
        const qsizetype keyed = places.keyed.at(count - 1);
        const qsizetype e = keyed >= 0 ? keyed : places.any.at(count - 1);
        if (e >= 0)
            dateAt = count - e;
    }
    if (!dateAt) {
        a.missing = QStringLiteral("no header line after ") + quoted(h.HeaderLines.first()) +
                    QStringLiteral(" holds a date in every transcript mail");
        return a;
    }
    QList<DateValue> dates;
    for (qsizetype k = 0; k < mails.size(); ++k)
        dates.append(*dateValues.at(starts.at(k) + *dateAt));
    h.DateKey = keyOf(lines.at(starts.first() + *dateAt));
    if (!describeDate(dates, h, a.missing))
        return a;

    for (qsizetype off = 1; off <= count; ++off) {
        QList<QByteArray> atOffset;
        for (qsizetype k = 0; k < mails.size(); ++k)
            atOffset.append(lines.at(starts.at(k) + off));
        const QByteArray &line0 = atOffset.first();
        QByteArray described;
        if (isFieldLine(line0)) {
            described = keyOf(line0);
        } else if (off == *dateAt + 1 && dates.first().onNextLine) {
            continue; // the date's value takes no line of its own
        } else {
            // A folded continuation or a value on its own line: what every mail's line begins with.
            described = line0;
            for (const QByteArray &l : atOffset) {
                qsizetype n = 0;
                while (n < described.size() && n < l.size() && described.at(n) == l.at(n))
                    ++n;
                described.truncate(n);
            }
            if (startsWithBlank(line0))
                described = described.left(1);
        }
        for (qsizetype k = 0; k < atOffset.size(); ++k) {
            if (described.isEmpty() || !atOffset.at(k).startsWith(described)) {
                a.missing = QStringLiteral("the headers of the transcript mails differ: ") + quoted(line0) +
                            QStringLiteral(" in one mail, ") + quoted(atOffset.at(k)) + QStringLiteral(" in another");
                return a;
            }
        }
        h.HeaderLines.append(described);
    }
    int blanks = b0.blanksAfter;
    for (const Block &b : mails)
        blanks = std::min(blanks, b.blanksAfter);
    for (int i = 0; i < blanks; ++i)
        h.HeaderLines.append(QByteArray());
    // The lines every mail carries between its header and its first utterance are
    // header lines too, so that stage A to B passes over them instead of joining
    // them to the first utterance.
    if (std::any_of(mails.begin(), mails.end(), [](const Block &b) { return b.lead > 0; })) {
        for (const Block &b : mails) {
            if (b.lead != b0.lead || b.blanksAfter != b0.blanksAfter) {
                a.missing = QStringLiteral("the transcript mails differ in the lines between the header and the "
                                           "first utterance: the mail at line %1 has %2 empty and %3 other lines "
                                           "there, the mail at line %4 %5 and %6")
                                .arg(b0.first + 1)
                                .arg(b0.blanksAfter)
                                .arg(b0.lead)
                                .arg(b.first + 1)
                                .arg(b.blanksAfter)
                                .arg(b.lead);
                return a;
            }
        }
        for (int off = 0; off < b0.lead; ++off) {
            const qsizetype at0 = b0.last + 1 + b0.blanksAfter + off;
            QByteArray described = lines.at(at0);
            bool empty = textfile::trimBlanks(described).isEmpty();
            for (const Block &b : mails) {
                const QByteArray &l = lines.at(b.last + 1 + b.blanksAfter + off);
                qsizetype n = 0;
                while (n < described.size() && n < l.size() && described.at(n) == l.at(n))
                    ++n;
                described.truncate(n);
                empty = empty && textfile::trimBlanks(l).isEmpty();
            }
            if (!empty && textfile::trimBlanks(described).isEmpty()) {
                a.missing = QStringLiteral("the transcript mails differ in the lines between the header and the "
                                           "first utterance: ") +
                            quoted(lines.at(at0)) + QStringLiteral(" has nothing in common with the other mails' line");
                return a;
            }
            h.HeaderLines.append(empty ? QByteArray() : described);
        }
    }
    h.HeaderCount = static_cast<int>(h.HeaderLines.size());

    // Read every mail with the description as stage A to B will.
    for (qsizetype k = 0; k < mails.size(); ++k) {
        const joining::HeaderMatch r = joining::MatchMailHeader(h, lines, starts.at(k));
        if (r.fault != joining::HeaderMatch::Fault::None) {
            a.missing = QStringLiteral("the description would not read the mail at line ") +
                        QString::number(starts.at(k) + 1) + QStringLiteral(": ") + joining::HeaderMatchProblem(h, r);
            h.HeaderCount = 0;
            return a;
        }
    }
    return a;
}

} // namespace

namespace {

// A mail's shape: its header keys in order (a folded or value line as "~"), the empty
// and other lines before its first utterance, and whether its date is damaged.
QByteArray headerShape(const QList<QByteArray> &lines, const Block &b)
{
    QByteArray shape;
    for (qsizetype j = b.first; j <= b.last; ++j)
        shape += (isFieldLine(lines.at(j)) ? keyOf(lines.at(j)) : QByteArray("~")) + '\n';
    return shape + QByteArray::number(b.blanksAfter) + '+' + QByteArray::number(b.lead) + (b.damagedDate ? "!" : "");
}

// How an outlier differs from the majority (of which typical is one).
QString howItDiffers(const QList<QByteArray> &lines, const Block &outlier, const Block &typical)
{
    if (outlier.damagedDate)
        return QStringLiteral("its date cannot be read");
    const qsizetype n = outlier.last - outlier.first + 1;
    const qsizetype m = typical.last - typical.first + 1;
    if (n != m)
        return QStringLiteral("its header has %1 lines where the others have %2").arg(n).arg(m);
    for (qsizetype j = 0; j < n; ++j) {
        const QByteArray &a = lines.at(outlier.first + j);
        const QByteArray &b = lines.at(typical.first + j);
        if (keyOf(a) != keyOf(b))
            return QStringLiteral("its header has ") + quoted(a) + QStringLiteral(" where the others have ") +
                   quoted(keyOf(b));
    }
    if (outlier.blanksAfter != typical.blanksAfter)
        return QStringLiteral("it is followed by %1 empty lines where the others have %2")
            .arg(outlier.blanksAfter)
            .arg(typical.blanksAfter);
    return QStringLiteral("it has %1 lines between its header and its first utterance where the others have %2")
        .arg(outlier.lead)
        .arg(typical.lead);
}

// Where each header line of the file stands, in file order.
using Positions = QHash<QByteArrayView, QList<qsizetype>>;

// The block whose mail holds line p (from its header to the next block), or null.
const Block *blockHolding(const QList<Block> &blocks, qsizetype p)
{
    auto after =
        std::upper_bound(blocks.begin(), blocks.end(), p, [](qsizetype at, const Block &b) { return at < b.first; });
    return after == blocks.begin() ? nullptr : &*std::prev(after);
}

// Candidates with the start line standing elsewhere are tried after those without,
// and only so many of them: each costs a reading of the places it stands.
constexpr int kStrayAttempts = 16;

// The description from the sound transcript mails. Every other place the start line
// stands is read as stage A to B will: inside a sound mail it would cut that mail, so
// the start line is not taken; elsewhere (an outlier, a letter, a quoted header) the
// mail there must be reported by stage A to B, or give a piece without utterances.
// Each mail so left out is named; when any is, the sound mails must be the clear
// majority (two thirds, and at least two) unless anyMajority says otherwise.
Description describeMails(const QList<QByteArray> &lines, const DateValues &dateValues, const QList<Block> &blocks,
                          const QList<Block> &mails, const QList<Block> &outliers, const Positions &positions,
                          bool anyMajority = false)
{
    Description d;
    d.mails = static_cast<int>(mails.size());
    struct Candidate {
        QList<qsizetype> starts;
        qsizetype strays;
        bool digits;
    };
    QList<Candidate> candidates;
    // Where each line first stands in each mail's header.
    QList<QHash<QByteArrayView, qsizetype>> firstAt(mails.size());
    for (qsizetype k = 0; k < mails.size(); ++k) {
        for (qsizetype j = mails.at(k).last; j >= mails.at(k).first; --j)
            firstAt[k].insert(QByteArrayView(lines.at(j)), j); // the earliest is inserted last
    }
    // A start line is a field line of the first mail's header, no date, that every
    // transcript mail's header holds.
    const Block &b0 = mails.first();
    for (qsizetype i = b0.first; i < b0.last; ++i) {
        const QByteArray &line = lines.at(i);
        if (!isFieldLine(line) || dateValues.at(i) || firstAt.first().value(QByteArrayView(line)) != i)
            continue;
        Candidate c;
        for (qsizetype k = 0; k < mails.size(); ++k) {
            const auto found = firstAt.at(k).constFind(QByteArrayView(line));
            if (found != firstAt.at(k).constEnd())
                c.starts.append(found.value());
        }
        if (c.starts.size() != mails.size())
            continue;
        c.strays = positions.value(QByteArrayView(line)).size() - mails.size();
        c.digits = std::any_of(line.begin(), line.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        candidates.append(c);
    }
    // A line found nowhere else comes first, and a line without digits is the likelier
    // one to stay the same in later mails.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return (a.strays > 0) != (b.strays > 0) ? a.strays == 0 : a.digits != b.digits && !a.digits;
    });
    if (candidates.isEmpty()) {
        d.missing = QStringLiteral("no header line is the same in every transcript mail, to start each mail");
        return d;
    }
    QSet<qsizetype> soundFirsts, outlierFirsts;
    for (const Block &b : mails)
        soundFirsts.insert(b.first);
    for (const Block &b : outliers)
        outlierFirsts.insert(b.first);
    const DatePlaces places = datePlaces(lines, mails, dateValues);
    int strayAttempts = 0;
    for (const Candidate &c : std::as_const(candidates)) {
        if (c.strays > 0 && ++strayAttempts > kStrayAttempts)
            break;
        Attempt a = describeFrom(lines, mails, c.starts, dateValues, places);
        const QByteArray &start = lines.at(c.starts.first());
        const QList<qsizetype> at = positions.value(QByteArrayView(start));
        const QSet<qsizetype> starts(c.starts.begin(), c.starts.end());
        // An outlier without the start line would be read as lines of the mail before.
        for (const Block &o : outliers) {
            if (!a.missing.isEmpty())
                break;
            const auto p = std::lower_bound(at.begin(), at.end(), o.first);
            if (p == at.end() || *p > o.last)
                a.missing = QStringLiteral("the description would misread the mail at line ") +
                            QString::number(o.first + 1) + QStringLiteral(", ") + howItDiffers(lines, o, b0);
        }
        QStringList leftOut;
        QSet<qsizetype> named;
        for (qsizetype k = 0; k < at.size() && a.missing.isEmpty(); ++k) {
            const qsizetype p = at.at(k);
            if (starts.contains(p))
                continue;
            const Block *home = blockHolding(blocks, p);
            if (home && soundFirsts.contains(home->first)) {
                a.missing = QStringLiteral("the description would cut the mail at line ") +
                            QString::number(home->first + 1) + QStringLiteral(" at its line ") +
                            QString::number(p + 1) + QStringLiteral(", which repeats the start line ") + quoted(start);
                break;
            }
            const bool outlier = home && outlierFirsts.contains(home->first);
            const QString where = QStringLiteral("the mail at line ") + QString::number((home ? home->first : p) + 1);
            const QString why = outlier ? howItDiffers(lines, *home, b0)
                                        : QStringLiteral("its line ") + QString::number(p + 1) +
                                              QStringLiteral(" repeats the start line");
            const joining::HeaderMatch r = joining::MatchMailHeader(a.header, lines, p);
            if (r.fault == joining::HeaderMatch::Fault::None) {
                const qsizetype next = k + 1 < at.size() ? at.at(k + 1) : lines.size();
                for (qsizetype j = p + 1 + r.linesRead; j < next && a.missing.isEmpty(); ++j) {
                    if (isUtterance(lines.at(j)))
                        a.missing =
                            QStringLiteral("the description would misread ") + where + QStringLiteral(", ") + why;
                }
                if (!a.missing.isEmpty())
                    break;
            }
            if (named.contains(home ? home->first : p))
                continue;
            named.insert(home ? home->first : p);
            leftOut.append(
                where + QStringLiteral(": ") +
                (r.fault == joining::HeaderMatch::Fault::None
                     ? QStringLiteral("it holds no utterance; stage A to B makes an empty piece of it")
                     : why + QStringLiteral("; stage A to B reports it: ") + joining::HeaderMatchProblem(a.header, r)));
        }
        if (a.missing.isEmpty() && !leftOut.isEmpty() && !anyMajority &&
            (mails.size() < 2 || mails.size() * 3 < (mails.size() + leftOut.size()) * 2)) {
            a.missing =
                QStringLiteral("too few transcript mails agree (%1) to leave out ").arg(mails.size()) + leftOut.first();
        }
        if (a.missing.isEmpty()) {
            // What an earlier start line lacked no longer matters.
            d.missing.clear();
            d.mh = joining::MailHeaderText(a.header);
            d.leftOut = leftOut;
            return d;
        }
        if (d.missing.isEmpty())
            d.missing = a.missing;
    }
    return d;
}

} // namespace

Description describeHeader(const QList<QByteArray> &lines)
{
    const DateValues dateValues(lines);
    const QList<Block> blocks = headerBlocks(lines, dateValues);
    QList<Block> mails;
    int others = 0;
    for (const Block &b : blocks) {
        if (b.transcript)
            mails.append(b);
        else
            ++others;
    }
    if (mails.isEmpty()) {
        Description d;
        d.others = others;
        d.missing = QStringLiteral("no transcript mail: no mail header with a date followed by lines ending "
                                   "with <br>");
        return d;
    }
    Positions positions;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isFieldLine(lines.at(i)))
            positions[QByteArrayView(lines.at(i))].append(i);
    }

    Description d = describeMails(lines, dateValues, blocks, mails, {}, positions);
    d.others = others;
    if (!d.mh.isEmpty())
        return d;

    // The mails of the shape the clear majority shares, the others left out.
    QHash<QByteArray, QList<Block>> byShape;
    QList<QByteArray> shapes; // in order of first appearance
    for (const Block &b : std::as_const(mails)) {
        const QByteArray shape = headerShape(lines, b);
        if (!byShape.contains(shape))
            shapes.append(shape);
        byShape[shape].append(b);
    }
    if (shapes.size() < 2)
        return d;
    const auto othersThan = [&](const QByteArray &shape) {
        QList<Block> outliers;
        for (const Block &b : std::as_const(mails)) {
            if (headerShape(lines, b) != shape)
                outliers.append(b);
        }
        return outliers;
    };
    for (const QByteArray &shape : std::as_const(shapes)) {
        const QList<Block> &majority = byShape.value(shape);
        if (majority.size() < 2 || majority.size() * 3 < mails.size() * 2)
            continue;
        Description fromMajority = describeMails(lines, dateValues, blocks, majority, othersThan(shape), positions);
        fromMajority.others = others;
        if (!fromMajority.mh.isEmpty())
            return fromMajority;
        d.missing = fromMajority.missing;
        return d;
    }
    // No clear majority: when the mails of two shapes would each give a description,
    // the file mixes two kinds of mail, and the user is told which.
    std::stable_sort(shapes.begin(), shapes.end(), [&](const QByteArray &a, const QByteArray &b) {
        return byShape.value(a).size() > byShape.value(b).size();
    });
    QList<Block> describable;
    for (qsizetype k = 0; k < 2; ++k) {
        const QList<Block> &group = byShape.value(shapes.at(k));
        if (group.size() >= 2 &&
            !describeMails(lines, dateValues, blocks, group, othersThan(shapes.at(k)), positions, true).mh.isEmpty())
            describable.append(group.first());
    }
    if (describable.size() == 2) {
        d.missing = QStringLiteral("the transcript mails are of two kinds, and a description of either would read "
                                   "only its own: %1 mails like the mail at line %2, %3 like the mail at line %4; "
                                   "keep each kind in a file of its own")
                        .arg(byShape.value(shapes.at(0)).size())
                        .arg(describable.at(0).first + 1)
                        .arg(byShape.value(shapes.at(1)).size())
                        .arg(describable.at(1).first + 1);
    }
    return d;
}

void storeDescription(const QString &mhPath, const QByteArray &mh)
{
    if (textfile::exists(mhPath))
        textfile::replaceFile(mhPath + QStringLiteral(".bak"), textfile::readAll(mhPath));
    textfile::replaceFile(mhPath, mh);
}

} // namespace mailbox
