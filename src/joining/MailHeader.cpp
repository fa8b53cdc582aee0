/*
 * Reads the description of a mail header, writes it back as text and checks mails against it.
 * ParseMailHeader fills the description and returns a fault, which LoadMailHeader turns into a
 * message box. MatchMailHeader then walks the mail's lines beside the description's and hands a
 * date line to ReadDate, which sorts its words by DateSequence and lets ParseMailDate judge them.
 * Matching stops at the first fault, and HeaderMatchProblem puts that fault in words.
 */
#include "joining/MailHeader.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"

namespace joining {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// ReadDate uses each digit as an index into an array of five, so a character outside 0 to 4 must
// not get past this test.
bool onlyDigitsZeroToFour(const QByteArray &sequence)
{
    for (const char c : sequence) {
        if (c < '0' || c > '4')
            return false;
    }
    return true;
}
} // namespace

MailHeaderFault ParseMailHeader(const QList<QByteArray> &lines, MailHeader &header)
{
    // Cleared before any check, so a header filled earlier does not keep its old count when this
    // description is refused. DateKey and DateSequence are overwritten even then.
    header.HeaderCount = 0;
    header.HeaderLines.clear();
    MailHeaderFault fault;
    qsizetype next = 0;
    // NextWord works on a Module1's WordBuffer, so a local one holds the line and no shared state
    // is touched.
    Module1 words;
    words.WordBuffer = textfile::trimBlanks(lines.isEmpty() ? QByteArray() : lines.at(next++));
    header.DateKey = NextWord(words);
    header.DateSequence = NextWord(words);

    if (header.DateKey.isEmpty()) {
        fault.kind = MailHeaderFault::Kind::EmptyLine1;
        return fault;
    }
    if (header.DateSequence.isEmpty()) {
        fault.kind = MailHeaderFault::Kind::MissingSequence;
        return fault;
    }
    if (!onlyDigitsZeroToFour(header.DateSequence)) {
        fault.kind = MailHeaderFault::Kind::BadSequence;
        return fault;
    }

    int months = 0;
    while (next < lines.size()) {
        const QByteArray name = textfile::trimBlanks(lines.at(next++));
        // The empty line is consumed here, which leaves next at the first header line. When it
        // comes at once, months stays 0 and no names are given.
        if (name.isEmpty())
            break;
        ++months;
        // A thirteenth name ends the loop before it would be stored at index 13, past the end of
        // the array. months is then 13 and goes into the fault as the wrong count.
        if (months > 12)
            break;
        header.MonthNames[months] = name;
    }
    if (months != 0 && months != 12) {
        fault.kind = MailHeaderFault::Kind::MonthCount;
        fault.months = months;
        return fault;
    }
    header.MonthsGiven = months == 12;
    header.HeaderLines = lines.mid(next);
    header.HeaderCount = static_cast<int>(header.HeaderLines.size());
    return fault;
}

QByteArray MailHeaderText(const MailHeader &header)
{
    using textfile::CRLF;
    QByteArray out = header.DateKey + ' ' + header.DateSequence + CRLF;
    if (header.MonthsGiven) {
        for (int k = 1; k <= 12; ++k)
            out += header.MonthNames[k] + CRLF;
    }
    // Written with or without month names: without this line ParseMailHeader would take the header
    // lines for names of months.
    out += CRLF;
    for (const QByteArray &line : header.HeaderLines)
        out += line + CRLF;
    return out;
}

void LoadMailHeader(Module1 &m, Platform &platform, MailHeader &header)
{
    // readAll can throw before ParseMailHeader gets to clear the header, so it is cleared here too
    // and an unreadable file also leaves the count at 0.
    header.HeaderCount = 0;
    header.HeaderLines.clear();
    const QString fileText = QStringLiteral("File: ") + m.MHPath;

    QList<QByteArray> lines;
    try {
        // The description is a few lines; reading it whole also catches a file that
        // opens but cannot be read.
        lines = textfile::splitLines(platform.files().readAll(m.MHPath));
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("Opening Mail Header"), fileText, failure);
        return;
    }

    const MailHeaderFault fault = ParseMailHeader(lines, header);
    const QString line1 = lines.isEmpty() ? QString() : cp1250::toUnicode(lines.first());
    switch (fault.kind) {
    case MailHeaderFault::Kind::None: break;
    case MailHeaderFault::Kind::EmptyLine1:
        frame::ReportProblem(m, platform, fileText, QStringLiteral("Line 1 is empty"));
        break;
    case MailHeaderFault::Kind::MissingSequence:
        frame::ReportProblem(m, platform, fileText, QStringLiteral("Line 1, Missing date sequence") + kCrLf + line1);
        break;
    case MailHeaderFault::Kind::BadSequence:
        frame::ReportProblem(m, platform, fileText,
                             QStringLiteral("Line 1, Date sequence string must consist of numbers 0-4") + kCrLf +
                                 line1);
        break;
    case MailHeaderFault::Kind::MonthCount:
        frame::ReportProblem(m, platform, fileText, QStringLiteral("Months count = ") + QString::number(fault.months));
        break;
    }
}

// The first word must equal the key exactly, letter case included. A parsed description has a key
// that is not empty, so an empty line cannot pass for a date line.
bool IsDateLine(const MailHeader &header, const QByteArray &line)
{
    Module1 words;
    words.WordBuffer = line;
    return NextWord(words) == header.DateKey;
}

// For example, with the sequence "03214" and no month names given, "Date: Mon, 5 Mar 2001
// 10:20:30" drops "Mon,", takes 5 as the day, "Mar" as the month, 2001 as the year and the last
// word as the time. date becomes "2001 Mar 5 " and when holds 5 March 2001.
DateReading ReadDate(const MailHeader &header, QByteArray &line, const std::function<QByteArray()> &nextLine)
{
    DateReading r;
    Module1 words;
    words.WordBuffer = line;
    NextWord(words); // the date key
    QByteArray word = NextWord(words);
    // The key stands alone, so the date is looked for one line further on. The caller's line is
    // replaced as well, so that a fault quotes the line that was really read.
    if (word.isEmpty()) {
        line = nextLine();
        words.WordBuffer = line;
        word = NextWord(words);
    }
    std::array<QByteArray, 5> field; // year, month, day, time
    for (const char digit : header.DateSequence) {
        // Tested before each store, so a word missing even for a 0 counts as too short, while
        // words beyond the sequence are ignored.
        if (word.isEmpty()) {
            r.fault = DateReading::Fault::TooShort;
            return r;
        }
        // A digit used twice keeps the later word. One from 1 to 4 that is left out leaves its
        // field empty, which ends in a fault further down.
        field[digit - '0'] = word;
        word = NextWord(words);
    }
    r.month = field[2];
    if (header.MonthsGiven) {
        int k = 1;
        while (k <= 12 && header.MonthNames[k] != r.month)
            ++k;
        if (k > 12) {
            r.fault = DateReading::Fault::UnknownMonth;
            return r;
        }
        r.month = QByteArray::number(k);
    }
    r.date = field[1] + ' ' + r.month + ' ' + field[3] + ' ';
    r.time = field[4];
    // Where month names are given, r.month is a number by now, so English names are tried only
    // without them.
    const std::optional<MailDateTime> when = ParseMailDate(field[1], r.month, field[3], field[4], !header.MonthsGiven);
    if (!when) {
        r.fault = DateReading::Fault::Unreadable;
        return r;
    }
    r.when = *when;
    return r;
}

HeaderMatch MatchMailHeader(const MailHeader &header, const std::function<bool(QByteArray &)> &nextLine,
                            const QByteArray &endText)
{
    HeaderMatch r;
    // At the end of the mail the line becomes endText and is not counted, so linesRead holds only
    // lines the mail really had.
    const auto take = [&](QByteArray &line) {
        if (!nextLine(line)) {
            line = endText;
            return false;
        }
        ++r.linesRead;
        return true;
    };
    bool dated = false;
    // HeaderLines[0] stands for the start line, which has been read before the call, so the
    // comparison begins at 1. With a count of 0 or 1 nothing is compared and the result is
    // NoDateLine.
    for (int j = 1; j < header.HeaderCount; ++j) {
        const QByteArray &expected = header.HeaderLines.at(j);
        const bool present = take(r.line);
        // The expected text is a beginning: "Subject:" accepts "Subject: Hello". An empty one
        // would be the beginning of every line, so it asks for a blank line instead.
        const bool matches =
            present && (expected.isEmpty() ? textfile::trimBlanks(r.line).isEmpty() : r.line.startsWith(expected));
        if (!matches) {
            r.fault = HeaderMatch::Fault::LineMismatch;
            r.mailEnded = !present;
            r.expected = expected;
            return r;
        }
        if (!IsDateLine(header, r.line))
            continue;
        // A date on the following line takes one more line from the mail while j stays put, so
        // that line is not compared with the description.
        r.date = ReadDate(header, r.line, [&] {
            QByteArray next;
            take(next);
            return next;
        });
        switch (r.date.fault) {
        case DateReading::Fault::TooShort: r.fault = HeaderMatch::Fault::DateTooShort; return r;
        case DateReading::Fault::UnknownMonth: r.fault = HeaderMatch::Fault::UnknownMonth; return r;
        case DateReading::Fault::Unreadable: r.fault = HeaderMatch::Fault::DateUnreadable; return r;
        case DateReading::Fault::None: break;
        }
        // When several date lines read well, the last one gives the mail's date.
        r.when = r.date.when;
        dated = true;
    }
    // Without a date of its own the mail would take another mail's name and replace
    // its piece.
    if (!dated)
        r.fault = HeaderMatch::Fault::NoDateLine;
    return r;
}

HeaderMatch MatchMailHeader(const MailHeader &header, const QList<QByteArray> &lines, qsizetype start)
{
    // After the call, start + 1 + linesRead is the index of the first line not taken.
    qsizetype at = start + 1;
    return MatchMailHeader(
        header,
        [&](QByteArray &line) {
            if (at >= lines.size())
                return false;
            line = lines.at(at++);
            return true;
        },
        QByteArray());
}

QString HeaderMatchProblem(const MailHeader &header, const HeaderMatch &match)
{
    using cp1250::quoted;
    switch (match.fault) {
    case HeaderMatch::Fault::None: return QString();
    case HeaderMatch::Fault::LineMismatch:
        // At the mail's end match.line holds only the end text, so the message names just the
        // expected line.
        if (match.mailEnded)
            return QStringLiteral("the mail ends where its header line ") + quoted(match.expected) +
                   QStringLiteral(" is expected");
        return QStringLiteral("header line ") + quoted(match.expected) + QStringLiteral(" expected, ") +
               quoted(match.line) + QStringLiteral(" found");
    case HeaderMatch::Fault::DateTooShort:
        return QStringLiteral("the date line ") + quoted(match.line) + QStringLiteral(" has fewer words than ") +
               QString::fromLatin1(header.DateSequence);
    case HeaderMatch::Fault::UnknownMonth:
        return QStringLiteral("unknown month ") + quoted(match.date.month) + QStringLiteral(" in ") +
               quoted(match.line);
    case HeaderMatch::Fault::DateUnreadable:
        return QStringLiteral("the date in ") + quoted(match.line) + QStringLiteral(" does not read");
    case HeaderMatch::Fault::NoDateLine:
        return QStringLiteral("no date line (") + cp1250::toUnicode(header.DateKey) + QLatin1Char(')');
    }
    return QString();
}

} // namespace joining
