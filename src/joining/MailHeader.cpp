#include "joining/MailHeader.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"

namespace joining {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

bool onlyDigitsZeroToFour(const QByteArray &sequence)
{
    for (const char c : sequence) {
        if (c < '0' || c > '4')
            return false;
    }
    return true;
}
} // namespace

void LoadMailHeader(Module1 &m, Platform &platform, MailHeader &header)
{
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

    qsizetype next = 0;
    const QByteArray line1 = lines.isEmpty() ? QByteArray() : lines.at(next++);
    m.WordBuffer = textfile::trimBlanks(line1);
    header.DateKey = NextWord(m);
    header.DateSequence = NextWord(m);
    m.WordBuffer.clear();

    if (header.DateKey.isEmpty()) {
        frame::ReportProblem(m, platform, fileText, QStringLiteral("Line 1 is empty"));
        return;
    }
    if (header.DateSequence.isEmpty()) {
        frame::ReportProblem(m, platform, fileText,
                             QStringLiteral("Line 1, Missing date sequence") + kCrLf + cp1250::toUnicode(line1));
        return;
    }
    if (!onlyDigitsZeroToFour(header.DateSequence)) {
        frame::ReportProblem(m, platform, fileText,
                             QStringLiteral("Line 1, Date sequence string must consist of numbers 0-4") + kCrLf +
                                 cp1250::toUnicode(line1));
        return;
    }

    int months = 0;
    while (next < lines.size()) {
        const QByteArray name = textfile::trimBlanks(lines.at(next++));
        if (name.isEmpty())
            break;
        ++months;
        if (months > 12)
            break;
        header.MonthNames[months] = name;
    }
    if (months == 0) {
        header.MonthsGiven = false;
    } else if (months != 12) {
        frame::ReportProblem(m, platform, fileText, QStringLiteral("Months count = ") + QString::number(months));
        return;
    } else {
        header.MonthsGiven = true;
    }

    header.HeaderLines = lines.mid(next);
    header.HeaderCount = static_cast<int>(header.HeaderLines.size());
}

bool IsDateLine(const MailHeader &header, const QByteArray &line)
{
    Module1 words;
    words.WordBuffer = line;
    return NextWord(words) == header.DateKey;
}

DateReading ReadDate(const MailHeader &header, QByteArray &line, const std::function<QByteArray()> &nextLine)
{
    DateReading r;
    Module1 words;
    words.WordBuffer = line;
    NextWord(words); // the date key
    QByteArray word = NextWord(words);
    if (word.isEmpty()) {
        line = nextLine();
        words.WordBuffer = line;
        word = NextWord(words);
    }
    std::array<QByteArray, 5> field; // year, month, day, time
    for (const char digit : header.DateSequence) {
        if (word.isEmpty()) {
            r.fault = DateReading::Fault::TooShort;
            return r;
        }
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
    const std::optional<MailDateTime> when = ParseMailDate(field[1], r.month, field[3], field[4], !header.MonthsGiven);
    if (!when) {
        r.fault = DateReading::Fault::Unreadable;
        return r;
    }
    r.when = *when;
    return r;
}

} // namespace joining
