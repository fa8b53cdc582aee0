// zorvik-notes: puts a set of notes at the end of a notes viewer's executable and
// lists the notes that a file carries.
//
//   zorvik-notes pack VIEWER NOTES_DIR [OUTPUT]
//       Appends the notes of NOTES_DIR to VIEWER, replacing the notes it already
//       carries (the old archive is cut off first, so packing twice never doubles
//       them). With OUTPUT the result is a new file and VIEWER stays as it is.
//   zorvik-notes list FILE
//       Prints the notes of FILE, one line each: number, text size in bytes, title
//       (control characters in it shown as \xHH).
//
// The notes directory: every file whose name ends in ".txt" is one note; the notes
// stand in the order of the file names (byte order, so number them: 00-intro.txt,
// 01-start.txt, ...). Other files are ignored. A note file is UTF-8 text: its first
// line is the title, every following line is the text. Each line of the text gets
// CR LF in the archive (a final line break of the file adds no empty line), and all
// of it is stored as Windows-1250. A note is refused, with the file and line named,
// when its title is empty, it has no text, a character has no Windows-1250 form or
// is a control character (tabs included), or the title or text exceeds 32767 bytes.
//
// Exit status: 0 done, 1 an error (message on standard error), 2 wrong usage.
#include "common/Cp1250.h"
#include "common/TerminalText.h"
#include "common/TextFile.h"
#include "viewer/NotesArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

struct Failure {
    QString text;
};

void printErr(const QString &text)
{
    std::fprintf(stderr, "zorvik-notes: %s\n", terminaltext::escaped(text).toUtf8().constData());
}

// One line of a note file as Windows-1250 bytes, or a failure naming the place.
QByteArray encodeLine(const QString &line, const QString &where)
{
    QByteArray out;
    for (const char32_t cp : line.toUcs4()) {
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
            throw Failure{QStringLiteral("%1: control character U+%2 (tabs too) cannot stand in a note")
                              .arg(where)
                              .arg(uint(cp), 4, 16, QLatin1Char('0'))};
        const int byte = cp1250::fromUnicode(cp);
        if (byte < 0)
            throw Failure{QStringLiteral("%1: character U+%2 has no Windows-1250 form")
                              .arg(where)
                              .arg(uint(cp), 4, 16, QLatin1Char('0'))};
        out.append(char(byte));
    }
    return out;
}

viewer::Note readNoteFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QByteArray raw;
    try {
        raw = textfile::readAll(path);
    } catch (const textfile::FileFailure &f) {
        throw Failure{QStringLiteral("%1: %2 (%3)").arg(path, f.description).arg(f.number)};
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(raw);
    if (decoder.hasError())
        throw Failure{QStringLiteral("%1: not UTF-8 text").arg(name)};
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast(); // the file's final line break
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

    viewer::Note note;
    note.title = encodeLine(lines.value(0), name + QStringLiteral(":1"));
    if (note.title.isEmpty())
        throw Failure{QStringLiteral("%1:1: the title is empty").arg(name)};
    if (lines.size() < 2)
        throw Failure{QStringLiteral("%1: the note has no text after its title").arg(name)};
    for (qsizetype i = 1; i < lines.size(); ++i)
        note.text += encodeLine(lines[i], QStringLiteral("%1:%2").arg(name).arg(i + 1)) + textfile::CRLF;
    if (note.title.size() > viewer::kMaxNoteField || note.text.size() > viewer::kMaxNoteField)
        throw Failure{QStringLiteral("%1: title or text longer than %2 bytes").arg(name).arg(viewer::kMaxNoteField)};
    return note;
}

QByteArray buildArchive(const QString &notesDir, int &count)
{
    const QDir dir(notesDir);
    if (!dir.exists())
        throw Failure{QStringLiteral("%1: no such directory").arg(notesDir)};
    QStringList names = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::NoSort);
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const QString &n) { return !n.endsWith(QLatin1String(".txt")); }),
        names.end());
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    if (names.isEmpty())
        throw Failure{QStringLiteral("%1: no note files (*.txt)").arg(notesDir)};

    QList<viewer::Note> notes;
    for (const QString &name : names)
        notes.append(readNoteFile(dir.filePath(name)));
    count = int(notes.size());
    return viewer::writeArchive(notes);
}

// The viewer's program image: the file without the archive it may already carry.
QByteArray programImage(const QString &viewer)
{
    QFile file(viewer);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const auto f = textfile::FileFailure::fromDevice(file);
        throw Failure{QStringLiteral("%1: %2 (%3)").arg(viewer, f.description).arg(f.number)};
    }
    try {
        const qint64 start = viewer::archiveStart(file);
        if (start < 0)
            throw Failure{QStringLiteral("%1: ends in a damaged notes archive (its length does not fit the file); "
                                         "not guessing where the program ends")
                              .arg(viewer)};
        file.seek(0);
        QByteArray image = file.read(start);
        if (image.size() != start)
            throw textfile::FileFailure::fromDevice(file);
        return image;
    } catch (const textfile::FileFailure &f) {
        throw Failure{QStringLiteral("%1: %2 (%3)").arg(viewer, f.description).arg(f.number)};
    }
}

int pack(const QString &viewer, const QString &notesDir, const QString &output)
{
    int count = 0;
    const QByteArray archive = buildArchive(notesDir, count);
    const QByteArray image = programImage(viewer);
    const QString target = output.isEmpty() ? viewer : output;
    try {
        textfile::replaceFile(target, image + archive);
        if (!output.isEmpty())
            QFile::setPermissions(target, QFileInfo(viewer).permissions());
    } catch (const textfile::FileFailure &f) {
        throw Failure{QStringLiteral("%1: %2 (%3)").arg(target, f.description).arg(f.number)};
    }
    std::printf("%s: %d notes, %lld bytes of notes appended\n", QDir::toNativeSeparators(target).toUtf8().constData(),
                count, static_cast<long long>(archive.size()));
    return 0;
}

int list(const QString &path)
{
    const viewer::ReadResult result = viewer::readArchiveFile(path);
    if (result.status == viewer::ReadResult::Status::NoArchive) {
        printErr(QStringLiteral("%1: carries no notes archive (the marker \"zvqm\" is not 8 bytes before its end)")
                     .arg(path));
        return 1;
    }
    int number = 0;
    for (const viewer::Note &note : result.notes)
        std::printf("%3d %6lld  %s\n", ++number, static_cast<long long>(note.text.size()),
                    terminaltext::escaped(cp1250::toUnicode(note.title)).toUtf8().constData());
    if (result.status == viewer::ReadResult::Status::Failed) {
        printErr(QStringLiteral("%1: damaged notes archive after %2 notes: %3 (%4)")
                     .arg(path)
                     .arg(number)
                     .arg(result.failureText)
                     .arg(result.failureNumber));
        return 1;
    }
    if (result.ranIntoMarker) {
        printErr(QStringLiteral("%1: damaged notes archive: note %2 runs into the marker").arg(path).arg(number));
        return 1;
    }
    std::printf("%d notes\n", number);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: zorvik-notes pack VIEWER NOTES_DIR [OUTPUT]\n"
                         "       zorvik-notes list FILE\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    try {
        if (args.size() >= 3 && args.size() <= 4 && args[0] == QLatin1String("pack"))
            return pack(args[1], args[2], args.value(3));
        if (args.size() == 2 && args[0] == QLatin1String("list"))
            return list(args[1]);
    } catch (const Failure &f) {
        printErr(f.text);
        return 1;
    }
    return usage();
}
