#include "mailbox/HeaderCheck.h"

#include "common/Cp1250.h"
#include "common/Module1.h"
#include "common/TextFile.h"

#include <array>

namespace mailbox {

namespace {
QString quoted(const QByteArray &line)
{
    return QLatin1Char('"') + cp1250::toUnicode(line) + QLatin1Char('"');
}
} // namespace

HeaderReading readHeader(const joining::MailHeader &header, const QList<QByteArray> &lines, qsizetype start)
{
    HeaderReading r;
    qsizetype at = start + 1;
    const auto nextLine = [&](QByteArray &line) {
        if (at >= lines.size())
            return false;
        line = lines.at(at++);
        return true;
    };
    Module1 words; // the stage's own word rules: NextWord over WordBuffer
    std::optional<joining::MailDateTime> when;
    for (int j = 1; j < header.HeaderCount; ++j) {
        const QByteArray &expected = header.HeaderLines.at(j);
        QByteArray line;
        if (!nextLine(line)) {
            r.problem = QStringLiteral("the mail ends where its header line ") + quoted(expected) +
                        QStringLiteral(" is expected");
            return r;
        }
        const bool matches = expected.isEmpty() ? textfile::trimBlanks(line).isEmpty() : line.startsWith(expected);
        if (!matches) {
            r.problem = QStringLiteral("header line ") + quoted(expected) + QStringLiteral(" expected, ") +
                        quoted(line) + QStringLiteral(" found");
            return r;
        }
        words.WordBuffer = line;
        if (NextWord(words) != header.DateKey)
            continue;
        QByteArray word = NextWord(words);
        if (word.isEmpty()) {
            if (!nextLine(line))
                line.clear();
            words.WordBuffer = line;
            word = NextWord(words);
        }
        std::array<QByteArray, 5> field; // year, month, day, time; digit 0 discards its word
        for (const char digit : header.DateSequence) {
            if (word.isEmpty()) {
                r.problem = QStringLiteral("the date line ") + quoted(line) + QStringLiteral(" has fewer words than ") +
                            QString::fromLatin1(header.DateSequence);
                return r;
            }
            field[digit - '0'] = word;
            word = NextWord(words);
        }
        QByteArray month = field[2];
        if (header.MonthsGiven) {
            int k = 1;
            while (k <= 12 && header.MonthNames[k] != month)
                ++k;
            if (k > 12) {
                r.problem = QStringLiteral("unknown month ") + quoted(month) + QStringLiteral(" in ") + quoted(line);
                return r;
            }
            month = QByteArray::number(k);
        }
        when = joining::ParseMailDate(field[1], month, field[3], field[4], !header.MonthsGiven);
        if (!when) {
            r.problem = QStringLiteral("the date in ") + quoted(line) + QStringLiteral(" does not read");
            return r;
        }
    }
    if (!when) {
        r.problem = QStringLiteral("no date line (") + cp1250::toUnicode(header.DateKey) + QLatin1Char(')');
        return r;
    }
    r.when = when;
    r.bodyStart = at;
    return r;
}

} // namespace mailbox
