#include "common/WidgetText.h"

#include "common/Cp1250.h"

namespace widgettext {
namespace {
constexpr char16_t kNulSymbol = 0x2400;
constexpr char16_t kLfSymbol = 0x240A;
constexpr char16_t kCrSymbol = 0x240D;
} // namespace

QString toWidget(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            if (i + 1 < n && bytes[i + 1] == '\n') {
                out.append(QLatin1Char('\n'));
                ++i;
            } else {
                out.append(QChar(kCrSymbol));
            }
        } else if (c == '\n') {
            out.append(QChar(kLfSymbol));
        } else if (c == '\0') {
            out.append(QChar(kNulSymbol));
        } else {
            out.append(cp1250::toUnicode(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

QByteArray fromWidget(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 32);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        switch (u) {
        case u'\n':
        case 0x2028:
        case 0x2029: out.append("\r\n", 2); continue;
        case u'\r':
            // A pasted CR LF counts once.
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out.append("\r\n", 2);
            continue;
        case kLfSymbol: out.append('\n'); continue;
        case kCrSymbol: out.append('\r'); continue;
        case kNulSymbol: out.append('\0'); continue;
        default: break;
        }
        char32_t cp = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            ++i;
        }
        cp1250::appendEncoded(out, cp);
    }
    return out;
}

} // namespace widgettext
