#pragma once
// The settings file: one record holding the editor font, read at start-up and
// written back at closing.
//
// Layout (little-endian, no gaps): 16-bit length and bytes of Reserved, 16-bit
// length and bytes of FontName (Windows-1250), the size x 10000 as a signed 64-bit
// integer, FontBold and FontItalic as 16-bit flags (0 false, -1 true, any other
// non-zero value reads as true) and FontCharset as a signed 16-bit integer.
// Bytes after the record are ignored.
//
// What the reader does with a file it cannot take whole:
// - a record that runs past the end of the file (too short, or a length field
//   that points past it) is never applied, not even in part;
// - such a file whose Reserved length reads as non-zero is somebody else's and is
//   left alone for the whole run, like any file with a non-empty Reserved;
// - such a file whose Reserved length reads as zero (or that is too short to hold
//   even that) is a damaged record of ours and is written afresh at closing;
// - a file that exists but cannot be read is neither applied nor overwritten,
//   since nothing tells whether it is ours.
#include <QByteArray>
#include <QString>

#include <optional>

namespace frame {

struct FontSettings {
    QByteArray Reserved;
    QByteArray FontName;
    qint64 FontSize = 0; // points x 10000
    bool FontBold = false;
    bool FontItalic = false;
    qint16 FontCharset = 0;
};

// The bytes of one record. Texts longer than 32767 bytes are cut to that length.
QByteArray EncodeFontSettings(const FontSettings &record);

// The record at the start of bytes; nothing when the record runs past their end.
std::optional<FontSettings> DecodeFontSettings(const QByteArray &bytes);

struct SettingsFile {
    enum class State {
        Missing,    // no file: nothing to apply, written at closing
        Read,       // a whole record: applied unless Reserved is set
        Damaged,    // an incomplete record of ours: not applied, written at closing
        Foreign,    // an incomplete record with Reserved set: left alone
        Unreadable, // exists but cannot be read: left alone
    };
    State state = State::Missing;
    FontSettings record; // filled only in the state Read

    // The file may be written at closing.
    bool writable() const;
};

SettingsFile ReadSettingsFile(const QString &path);

// Writes the record over the first bytes of the file, creating it when missing and
// keeping whatever lies after the record. Throws textfile::FileFailure.
void WriteSettingsFile(const QString &path, const FontSettings &record);

} // namespace frame
