/*
 * Walks a mail's lines beside the header lines of a description and stops at the first
 * disagreement, giving either the date and the start of the body or a problem text. One position
 * is shared by the header loop and the callback handed to joining::ReadDate, so a date that takes
 * further lines moves the header check on with it.
 */
#include "mailbox/HeaderCheck.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"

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
    std::optional<joining::MailDateTime> when;
    for (int j = 1; j < header.HeaderCount; ++j) {
        const QByteArray &expected = header.HeaderLines.at(j);
        QByteArray line;
        if (!nextLine(line)) {
            r.problem = QStringLiteral("the mail ends where its header line ") + quoted(expected) +
                        QStringLiteral(" is expected");
            return r;
        }
        // An empty expected line needs a case of its own: every line starts with an empty text, so
        // startsWith would accept anything.
        const bool matches = expected.isEmpty() ? textfile::trimBlanks(line).isEmpty() : line.startsWith(expected);
        if (!matches) {
            r.problem = QStringLiteral("header line ") + quoted(expected) + QStringLiteral(" expected, ") +
                        quoted(line) + QStringLiteral(" found");
            return r;
        }
        if (!joining::IsDateLine(header, line))
            continue;
        // Past the last line the callback gives an empty line instead of failing.
        const joining::DateReading date = joining::ReadDate(header, line, [&] {
            QByteArray next;
            return nextLine(next) ? next : QByteArray();
        });
        switch (date.fault) {
        case joining::DateReading::Fault::TooShort:
            r.problem = QStringLiteral("the date line ") + quoted(line) + QStringLiteral(" has fewer words than ") +
                        QString::fromLatin1(header.DateSequence);
            return r;
        case joining::DateReading::Fault::UnknownMonth:
            r.problem = QStringLiteral("unknown month ") + quoted(date.month) + QStringLiteral(" in ") + quoted(line);
            return r;
        case joining::DateReading::Fault::Unreadable:
            r.problem = QStringLiteral("the date in ") + quoted(line) + QStringLiteral(" does not read");
            return r;
        case joining::DateReading::Fault::None: break;
        }
        // If several header lines count as date lines, the last one decides.
        when = date.when;
    }
    if (!when) {
        r.problem = QStringLiteral("no date line (") + cp1250::toUnicode(header.DateKey) + QLatin1Char(')');
        return r;
    }
    r.when = when;
    // Lines the date reading took are already behind this position.
    r.bodyStart = at;
    return r;
}

} // namespace mailbox
