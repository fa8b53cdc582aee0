// Any settings file: the reader's verdict agrees with the bytes, a record read whole
// encodes back to what was read, and writing a record over the file (where the
// reader allows it) reads back as that record and keeps the bytes after it.
#include "FuzzDir.h"
#include "frame/Settings.h"

#include <cstdlib>

namespace {
bool same(const frame::FontSettings &a, const frame::FontSettings &b)
{
    return a.Reserved == b.Reserved && a.FontName == b.FontName && a.FontSize == b.FontSize &&
           a.FontBold == b.FontBold && a.FontItalic == b.FontItalic && a.FontCharset == b.FontCharset;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QString path = fuzzDir().filePath(QStringLiteral("Zorvik.ini"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    writeOrAbort(path, bytes);

    const frame::SettingsFile file = frame::ReadSettingsFile(path);
    const std::optional<frame::FontSettings> decoded = frame::DecodeFontSettings(bytes);
    if ((file.state == frame::SettingsFile::State::Read) != decoded.has_value())
        std::abort();
    if (file.state == frame::SettingsFile::State::Missing || file.state == frame::SettingsFile::State::Unreadable)
        std::abort();
    if (decoded) {
        if (!same(file.record, *decoded))
            std::abort();
        // Texts within the encodable length come back unchanged.
        if (decoded->Reserved.size() <= 32767 && decoded->FontName.size() <= 32767) {
            const std::optional<frame::FontSettings> again =
                frame::DecodeFontSettings(frame::EncodeFontSettings(*decoded));
            if (!again || !same(*again, *decoded))
                std::abort();
        }
    }

    if (file.writable()) {
        frame::FontSettings record;
        record.FontName = "Courier New";
        record.FontSize = 100000;
        record.FontBold = true;
        record.FontCharset = 238;
        frame::WriteSettingsFile(path, record);
        const QByteArray encoded = frame::EncodeFontSettings(record);
        const QByteArray after = readOrAbort(path);
        if (after.size() != std::max(bytes.size(), encoded.size()))
            std::abort();
        if (after.left(encoded.size()) != encoded || after.mid(encoded.size()) != bytes.mid(encoded.size()))
            std::abort();
        const frame::SettingsFile reread = frame::ReadSettingsFile(path);
        if (reread.state != frame::SettingsFile::State::Read || !same(reread.record, record))
            std::abort();
    }
    return 0;
}
