/*
 * Turns a font record into bytes and back, and moves those bytes between memory and the settings
 * file. Reading passes from ReadSettingsFile to DecodeFontSettings, which pulls the fields through
 * one RecordReader; the outcome is kept as a State, from which writable() later answers. Writing
 * passes through EncodeFontSettings, whose field order must stay the same as the decoder's.
 * WriteSettingsFile does not consult writable(), so that question belongs to its caller.
 */
#include "frame/Settings.h"

#include "common/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>

namespace frame {

namespace {
constexpr qsizetype kMaxText = 32767;

void appendText(QByteArray &out, const QByteArray &text)
{
    // The cut comes before the length is taken, so the two agree. Uncut, a text of 70000 bytes
    // would get the length 4464 (70000 - 65536), and the next field would be read from the middle
    // of the text.
    const QByteArray cut = text.left(kMaxText);
    const quint16 n = qToLittleEndian(static_cast<quint16>(cut.size()));
    out.append(reinterpret_cast<const char *>(&n), 2);
    out.append(cut);
}

void appendInt16(QByteArray &out, qint16 value)
{
    const qint16 v = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&v), 2);
}

// Reads the record field by field; each read fails once the bytes run out.
class RecordReader {
public:
    explicit RecordReader(const QByteArray &bytes) : bytes_(bytes) {}

    bool int16(qint16 &value)
    {
        // pos_ moves only after such a check has passed, so the remainder is never negative and a
        // failed read leaves value and pos_ alone.
        if (bytes_.size() - pos_ < 2)
            return false;
        value = qFromLittleEndian<qint16>(bytes_.constData() + pos_);
        pos_ += 2;
        return true;
    }
    bool int64(qint64 &value)
    {
        if (bytes_.size() - pos_ < 8)
            return false;
        value = qFromLittleEndian<qint64>(bytes_.constData() + pos_);
        pos_ += 8;
        return true;
    }
    bool text(QByteArray &value)
    {
        qint16 length = 0;
        if (!int16(length))
            return false;
        // The length is unsigned on disk: lengths above 32767 are read as they stand.
        const qsizetype n = static_cast<quint16>(length);
        if (bytes_.size() - pos_ < n)
            return false;
        value = bytes_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    bool flag(bool &value)
    {
        qint16 raw = 0;
        if (!int16(raw))
            return false;
        value = raw != 0;
        return true;
    }

private:
    // Held by reference: the byte array must outlive the reader.
    const QByteArray &bytes_;
    qsizetype pos_ = 0;
};
} // namespace

QByteArray EncodeFontSettings(const FontSettings &record)
{
    QByteArray out;
    appendText(out, record.Reserved);
    appendText(out, record.FontName);
    const qint64 size = qToLittleEndian(record.FontSize);
    out.append(reinterpret_cast<const char *>(&size), 8);
    appendInt16(out, record.FontBold ? qint16(-1) : qint16(0));
    appendInt16(out, record.FontItalic ? qint16(-1) : qint16(0));
    appendInt16(out, record.FontCharset);
    return out;
}

std::optional<FontSettings> DecodeFontSettings(const QByteArray &bytes)
{
    FontSettings record;
    RecordReader in(bytes);
    // The operands run left to right and stop at the first failure, so their order is the file
    // layout. A half-filled record is dropped with the function's return.
    if (in.text(record.Reserved) && in.text(record.FontName) && in.int64(record.FontSize) && in.flag(record.FontBold) &&
        in.flag(record.FontItalic) && in.int16(record.FontCharset))
        return record;
    return std::nullopt;
}

bool SettingsFile::writable() const
{
    switch (state) {
    case State::Missing:
    case State::Damaged: return true;
    case State::Read: return record.Reserved.isEmpty();
    case State::Foreign:
    case State::Unreadable: return false;
    }
    return false;
}

SettingsFile ReadSettingsFile(const QString &path)
{
    SettingsFile result;
    if (!QFileInfo::exists(path))
        return result;
    // The longest record there can be; whatever follows it is never looked at.
    constexpr qint64 kLongestRecord = 2 + 65535 + 2 + 65535 + 8 + 2 + 2 + 2;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.state = SettingsFile::State::Unreadable;
        return result;
    }
    const QByteArray bytes = file.read(kLongestRecord);
    // A failed read gives few or no bytes, which alone would pass for a Damaged record, and that
    // state allows overwriting.
    if (file.error() != QFileDevice::NoError) {
        result.state = SettingsFile::State::Unreadable;
        return result;
    }
    file.close();
    if (std::optional<FontSettings> record = DecodeFontSettings(bytes)) {
        result.state = SettingsFile::State::Read;
        result.record = *record;
        return result;
    }
    // Bytes 05 00 and then the end give Foreign; 00 00 05 gives Damaged, and so does a single
    // byte.
    const bool reservedSet = bytes.size() >= 2 && (bytes[0] != 0 || bytes[1] != 0);
    result.state = reservedSet ? SettingsFile::State::Foreign : SettingsFile::State::Damaged;
    return result;
}

void WriteSettingsFile(const QString &path, const FontSettings &record)
{
    QFile file(path);
    errno = 0;
    // ReadWrite creates a missing file and truncates nothing.
    if (!file.open(QIODevice::ReadWrite))
        throw textfile::FileFailure::fromDevice(file);
    const QByteArray bytes = EncodeFontSettings(record);
    errno = 0;
    if (file.write(bytes) != bytes.size())
        throw textfile::FileFailure::fromDevice(file);
    errno = 0;
    // Flushed explicitly because close() returns no result, so a failure to write out the buffer
    // could not be thrown from there.
    if (!file.flush())
        throw textfile::FileFailure::fromDevice(file);
    file.close();
}

} // namespace frame
