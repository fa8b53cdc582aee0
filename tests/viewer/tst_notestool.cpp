/*
 * Runs the notes tool as a child process and judges it by its exit status, its output and the
 * bytes it leaves on disk. Before a test, init() rebuilds a directory of UTF-8 notes and a 32-byte
 * fake viewer, and tool() then packs the notes onto that image or lists them. What was packed is
 * read back with viewer::readArchive, so the writer is checked against the viewer's own reader.
 * The last test first examines the built help program, then packs the manual's sources afresh and
 * compares the two.
 */
#include "ArchiveBytes.h"
#include "viewer/NotesArchive.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cctype>

namespace {

// exitCode stays at -1 unless the tool ended normally. The tests expect 0, 1 or 2, so a tool that
// could not start, hung or crashed fails the comparison, with out and err left empty.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run tool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(ZORVIK_NOTES_TOOL), args);
    Run r;
    // waitForFinished gives false both when the program cannot be started and when the 60 seconds
    // run out; exitStatus catches a crash, after which exitCode() would mean nothing.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Opened without the Text flag, so line breaks reach the disk as given, on Windows too; the tests
// depend on mixed LF and CR LF ends.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// An unreadable file gives an empty array, which then differs from the image or archive the caller
// expects.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The literal is split after \x7f because the E of ELF is a hex digit and would be taken into the
// escape. The length 32 is given (1 + 28 + 3) because the data holds a NUL, at which a plain char
// pointer would end.
const QByteArray kImage("\x7f"
                        "ELF a viewer's program image\0\1\2",
                        32);

} // namespace

class TestNotesTool : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString notesDir_;
    QString viewer_;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a test may alter the
    // notes or the viewer freely. The old directory is removed first, or a note such as 20-bad.txt
    // would spoil the tests after it.
    void init()
    {
        QVERIFY(dir_.isValid());
        notesDir_ = dir_.filePath(QStringLiteral("notes"));
        QDir(notesDir_).removeRecursively();
        QVERIFY(QDir().mkpath(notesDir_));
        // Written out of order, with LF, CR LF and a missing final line break.
        writeFile(notesDir_ + QStringLiteral("/10-keys.txt"),
                  "07A Polskie litery\nAlt+A daje \xc4\x85, Alt+Shift+Z daje \xc5\xbb.\n\n  Wci\xc4\x99ty wiersz\n");
        writeFile(notesDir_ + QStringLiteral("/00-intro.txt"), "== Zorvik\r\nFirst line\r\nsecond line");
        writeFile(notesDir_ + QStringLiteral("/05-start.txt"),
                  "01 Start\n\xe2\x80\x9eQuoted\xe2\x80\x9d \xe2\x80\x93 dash\n");
        writeFile(notesDir_ + QStringLiteral("/README.md"), "not a note\n");
        viewer_ = dir_.filePath(QStringLiteral("ZorvikHelp"));
        writeFile(viewer_, kImage);
        QFile::setPermissions(viewer_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void packThenRead()
    {
        const QString out = dir_.filePath(QStringLiteral("Copy"));
        // With an output path at the end pack writes its result there; without one, as in the
        // tests below, it rewrites the viewer in place.
        const Run r = tool({QStringLiteral("pack"), viewer_, notesDir_, out});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(readFile(viewer_), kImage); // the original stays as it was
#ifndef Q_OS_WIN
        // On Windows Qt judges this by the file extension, and the names used here have none.
        QVERIFY(QFileInfo(out).isExecutable());
#endif

        const QByteArray packed = readFile(out);
        QVERIFY(packed.startsWith(kImage));
        const viewer::ReadResult read = viewer::readArchive(packed);
        QVERIFY(read.ok());
        // Three notes from four files: README.md is passed over. They come in the order of their
        // file names, 00, 05, 10, though init() wrote them as 10, 00, 05.
        QCOMPARE(read.notes.size(), 3);
        QCOMPARE(read.notes[0].title, QByteArray("== Zorvik"));
        QCOMPARE(read.notes[0].text, QByteArray("First line\r\nsecond line\r\n"));
        QCOMPARE(read.notes[1].title, QByteArray("01 Start"));
        // UTF-8 has become Windows-1250: the quotes and the dash shrink from three bytes to one
        // each, and LF has become CR LF, which makes 17 bytes.
        QCOMPARE(read.notes[1].text, QByteArray("\x84Quoted\x94 \x96 dash\r\n"));
        QCOMPARE(read.notes[2].title, QByteArray("07A Polskie litery"));
        QCOMPARE(read.notes[2].text,
                 QByteArray("Alt+A daje \xb9, Alt+Shift+Z daje \xaf.\r\n\r\n  Wci\xeaty wiersz\r\n"));
        // The archive is exactly the records, the marker and N.
        QCOMPARE(packed.size(), kImage.size() + (4 + 9 + 25) + (4 + 8 + 17) + (4 + 18 + 54) + 8);
    }

    void packingAgainReplacesTheNotes()
    {
        QCOMPARE(tool({QStringLiteral("pack"), viewer_, notesDir_}).exitCode, 0);
        const QByteArray once = readFile(viewer_);
        QCOMPARE(tool({QStringLiteral("pack"), viewer_, notesDir_}).exitCode, 0);
        // The old archive is cut off before the new one is added. Were it kept, the file would
        // grow from 183 bytes to 334.
        QCOMPARE(readFile(viewer_), once);
#ifndef Q_OS_WIN
        QVERIFY(QFileInfo(viewer_).isExecutable());
#endif

        QVERIFY(QFile::remove(notesDir_ + QStringLiteral("/10-keys.txt")));
        QCOMPARE(tool({QStringLiteral("pack"), viewer_, notesDir_}).exitCode, 0);
        // This archive is shorter than the one it replaces. A file written over without being
        // shortened would keep old bytes at its end, where the marker and N belong.
        const viewer::ReadResult read = viewer::readArchive(readFile(viewer_));
        QCOMPARE(read.notes.size(), 2);
        QVERIFY(readFile(viewer_).startsWith(kImage));
        QCOMPARE(viewer::readArchive(readFile(viewer_)).notes.size(), 2);
    }

    void listShowsTitlesAndSizes()
    {
        QCOMPARE(tool({QStringLiteral("pack"), viewer_, notesDir_}).exitCode, 0);
        const Run r = tool({QStringLiteral("list"), viewer_});
        QCOMPARE(r.exitCode, 0);
        // The columns are the place in the archive counted from 1, the bytes of the converted text
        // without the title, and the title.
        QCOMPARE(r.out, QStringLiteral("  1     25  == Zorvik\n"
                                       "  2     17  01 Start\n"
                                       "  3     54  07A Polskie litery\n"
                                       "3 notes\n"));
    }

    // A crafted title can neither retitle nor clear the terminal, nor start a line.
    void listEscapesControlCharacters()
    {
        // The archive is put together directly, so this title has not gone through pack. \x81 has
        // no character in Windows-1250 and must come out escaped like the control characters.
        writeFile(viewer_, kImage + archive(record("01 \x1b]0;owned\x07\x1b[2J\r\nA\x81", "x\r\n")));
        const Run r = tool({QStringLiteral("list"), viewer_});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("  1      3  01 \\x1b]0;owned\\x07\\x1b[2J\\x0d\\x0aA\\x81\n"
                                       "1 notes\n"));
    }

    // Where the trouble sits on one line, the complaint must name file and line; for a note that
    // is wrong as a whole, or bytes that cannot be decoded, the file name is enough.
    void badNotesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("character outside Windows-1250")
            << QByteArray("01 Title\nchat \xe4\xb8\xad\n") << QStringLiteral("20-bad.txt:2");
        QTest::newRow("tab") << QByteArray("01 Title\na\tb\n") << QStringLiteral("20-bad.txt:2");
        QTest::newRow("empty title") << QByteArray("\ntext\n") << QStringLiteral("20-bad.txt:1");
        QTest::newRow("title only") << QByteArray("01 Title\n") << QStringLiteral("20-bad.txt");
        QTest::newRow("not UTF-8") << QByteArray("01 Title\n\xb9\n") << QStringLiteral("20-bad.txt");
        // The 32767 letters and their CR LF come to 32769 bytes of text.
        QTest::newRow("text too long") << QByteArray("01 Title\n") + QByteArray(32767, 'x') + "\n"
                                       << QStringLiteral("20-bad.txt");
    }
    void badNotesAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, complaint);
        writeFile(notesDir_ + QStringLiteral("/20-bad.txt"), content);
        const Run r = tool({QStringLiteral("pack"), viewer_, notesDir_});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(complaint), qPrintable(r.err));
        QCOMPARE(readFile(viewer_), kImage);
    }

    void damagedArchiveIsNotCut()
    {
        // The marker is there, but N is 255 (little-endian) while only 32 bytes stand before the
        // marker. The end of the image cannot be told from that, so pack must stop rather than
        // cut.
        const QByteArray damaged = kImage + "zvqm" + QByteArray("\xff\x00\x00\x00", 4);
        writeFile(viewer_, damaged);
        const Run r = tool({QStringLiteral("pack"), viewer_, notesDir_});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("damaged")));
        QCOMPARE(readFile(viewer_), damaged);
    }

    void listErrors()
    {
        Run r = tool({QStringLiteral("list"), viewer_});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("no notes archive")), qPrintable(r.err));

        // One record of 6 bytes, as N says: title length 2, AB, then a text length of 00 90, which
        // is 0x9000 or 36864 little-endian, with no text after it. The (5) sought in the message
        // sets this failure apart from the missing archive above.
        writeFile(viewer_, kImage +
                               QByteArray("\x02\x00"
                                          "AB"
                                          "\x00\x90",
                                          6) +
                               "zvqm" + QByteArray("\x06\0\0\0", 4));
        r = tool({QStringLiteral("list"), viewer_});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("(5)")), qPrintable(r.err));

        r = tool({QStringLiteral("list"), dir_.filePath(QStringLiteral("missing"))});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.err.isEmpty());
    }

    void usage()
    {
        // No command at all, pack without its notes directory, and an unknown command.
        for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("pack"), viewer_},
                                        QStringList{QStringLiteral("show"), viewer_}}) {
            const Run r = tool(args);
            QCOMPARE(r.exitCode, 2);
            QVERIFY(r.err.contains(QStringLiteral("usage")));
        }
    }

    // The viewer as built carries the manual as it stands in the sources.
    void builtViewerCarriesTheManual()
    {
        const viewer::ReadResult carried = viewer::readArchiveFile(QStringLiteral(ZORVIK_HELP_EXE));
        QVERIFY2(carried.ok(), qPrintable(carried.failureText));
        QCOMPARE(carried.notes.size(), 53);
        QCOMPARE(carried.notes[0].title, QByteArray("== Zorvik"));
        // Two digits, an optional capital, a space and then text, as in 07A Polskie litery. The
        // first note is the heading and has no number, so the loop starts at 1.
        const QRegularExpression topic(QStringLiteral("^\\d\\d[A-Z]? \\S"));
        int lettered = 0;
        for (qsizetype i = 1; i < carried.notes.size(); ++i) {
            const QString title = QString::fromLatin1(carried.notes[i].title);
            QVERIFY2(topic.match(title).hasMatch(), qPrintable(title));
            if (title[2] != QLatin1Char(' '))
                ++lettered;
        }
        QCOMPARE(lettered, 8);
        for (const viewer::Note &note : carried.notes) {
            QVERIFY(note.text.endsWith("\r\n"));
            // Short enough to read whole in the narrow list.
            QVERIFY2(note.title.size() <= 12, note.title.constData());
            const QList<QByteArray> lines = note.text.chopped(2).split('\n');
            for (qsizetype k = 0; k < lines.size(); ++k) {
                const QByteArray line = lines[k].chopped(1); // without its CR
                const QString where = QString::fromLatin1(note.title + ": " + line);
                // Examples and tables keep their breaks and fit the box at its design size.
                if (line.startsWith(' '))
                    QVERIFY2(line.size() <= 58, qPrintable(where));
                // A paragraph is one line, which the box wraps: no sentence breaks off
                // mid-way to go on with a small letter on the next line.
                const QByteArray next = k + 1 < lines.size() ? lines[k + 1] : QByteArray();
                const bool breaksOff =
                    !line.isEmpty() && !line.startsWith(' ') && !QByteArray(".:;!?)").contains(line.back());
                // The cast is needed because islower is undefined for negative values, and
                // Windows-1250 letters from 0x80 up are negative where char is signed. A blank
                // line arrives here as a lone CR, which is not a small letter.
                if (breaksOff && !next.isEmpty())
                    QVERIFY2(!std::islower(static_cast<unsigned char>(next[0])), qPrintable(where));
            }
            // A Windows path comes with its Linux form.
            if (note.text.contains(":\\"))
                QVERIFY2(note.text.contains("/home/"), note.title.constData());
        }

        const QString fresh = dir_.filePath(QStringLiteral("fresh"));
        // The same sources go onto the fake image, so a help program built from another state of
        // the manual differs below in the number of notes, a title or a text.
        QCOMPARE(tool({QStringLiteral("pack"), viewer_, QStringLiteral(ZORVIK_MANUAL_DIR), fresh}).exitCode, 0);
        const viewer::ReadResult sources = viewer::readArchive(readFile(fresh));
        QCOMPARE(sources.notes.size(), carried.notes.size());
        for (qsizetype i = 0; i < sources.notes.size(); ++i) {
            QCOMPARE(carried.notes[i].title, sources.notes[i].title);
            QCOMPARE(carried.notes[i].text, sources.notes[i].text);
        }
    }
};

QTEST_GUILESS_MAIN(TestNotesTool)
#include "tst_notestool.moc"
