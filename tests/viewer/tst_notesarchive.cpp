/*
 * Checks the archive reader and writer on bytes put together by hand, without a window. The layout
 * is records, then the marker, then the record area's length, so the reader works from the end of
 * the file and whatever precedes the records is program. The tests go from valid archives through
 * files with no marker to damaged ones, and tell three outcomes apart: success, no archive, and
 * failure with a number and the notes read so far. A last test feeds random records to the reader.
 */
#include "ArchiveBytes.h"
#include "viewer/NotesArchive.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// Test data columns pass through Qt's meta-type system, which handles QList<viewer::Note> once the
// element type is declared. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(viewer::Note)

namespace {

// The "zvqm" in the middle is a trap for a reader that searches for the marker instead of looking
// only at its place near the end. The length is explicit because the zero byte after "MZ\x90"
// would otherwise end the string.
const QByteArray kImage("MZ\x90\x00 program image \x00\x01\x02 zvqm inside the image", 41);

} // namespace

class TestNotesArchive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seventeenByteExample()
    {
        // Spelled out: 02 00 "AB", 03 00 "x\r\n", then the marker and 09 00 00 00. That is 9
        // record bytes and 4 + 4 closing bytes.
        const QByteArray bytes = QByteArray::fromHex("020041420300780D0A") + "zvqm" + QByteArray::fromHex("09000000");
        QCOMPARE(bytes.size(), 17);
        // The same archive is read alone and behind a program image, since its position is found
        // from the end.
        for (const QByteArray &file : {bytes, kImage + bytes}) {
            const viewer::ReadResult r = viewer::readArchive(file);
            QVERIFY(r.ok());
            QCOMPARE(r.notes.size(), 1);
            QCOMPARE(r.notes[0].title, QByteArray("AB"));
            QCOMPARE(r.notes[0].text, QByteArray("x\r\n"));
            QVERIFY(!r.ranIntoMarker);
        }
    }

    void notesInArchiveOrder()
    {
        const QByteArray polish("Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1\r\n");
        // The titles are deliberately out of alphabetical order, so a reader that sorted them
        // would fail. The Polish text is compared as raw bytes, with no decoding in between.
        const viewer::ReadResult r =
            viewer::readArchive(kImage + archive(record("== Zorvik", "intro\r\n") + record("02 Zeta", polish) +
                                                 record("01 Alpha", "a\r\n")));
        QVERIFY(r.ok());
        QCOMPARE(r.notes.size(), 3);
        QCOMPARE(r.notes[1].title, QByteArray("02 Zeta"));
        QCOMPARE(r.notes[1].text, polish);
        QCOMPARE(r.notes[2].title, QByteArray("01 Alpha"));
    }

    // An area of length 0 is a success with no notes, which must stay distinct from a file without
    // an archive. Alone, it is the shortest valid file: 8 bytes.
    void emptyArchive()
    {
        for (const QByteArray &file : {archive({}), kImage + archive({})}) {
            const viewer::ReadResult r = viewer::readArchive(file);
            QVERIFY(r.ok());
            QVERIFY(r.notes.isEmpty());
        }
    }

    // A record of two zero lengths is four zero bytes and still counts as a note; the reader must
    // go on to the next one.
    void emptyTitleAndText()
    {
        const viewer::ReadResult r = viewer::readArchive(kImage + archive(record("", "") + record("T", "")));
        QVERIFY(r.ok());
        QCOMPARE(r.notes.size(), 2);
        QCOMPARE(r.notes[0].title, QByteArray());
        QCOMPARE(r.notes[1].title, QByteArray("T"));
    }

    // 32767 is the largest signed 16-bit length, stored as FF 7F. One more would be 00 80, which
    // reads as negative.
    void longestTitle()
    {
        const QByteArray title(32767, 't');
        const viewer::ReadResult r = viewer::readArchive(kImage + archive(record(title, "x\r\n")));
        QVERIFY(r.ok());
        QCOMPARE(r.notes.size(), 1);
        QCOMPARE(r.notes[0].title, title);
        QCOMPARE(r.notes[0].text, QByteArray("x\r\n"));
    }

    void writerMatchesTheLayout_data()
    {
        QTest::addColumn<QList<viewer::Note>>("notes");
        QTest::newRow("seventeen-byte example") << QList<viewer::Note>{{"AB", "x\r\n"}};
        QTest::newRow("none") << QList<viewer::Note>{};
        QTest::newRow("empty title and text, longest title")
            << QList<viewer::Note>{{"", ""}, {QByteArray(32767, 't'), "x\r\n"}, {"Z\xbf", "\xb9\r\n"}};
    }
    // The written bytes are compared with the hand-built layout first. A round trip alone would
    // also pass if writer and reader shared the same mistake.
    void writerMatchesTheLayout()
    {
        QFETCH(QList<viewer::Note>, notes);
        QByteArray records;
        for (const viewer::Note &note : notes)
            records += record(note.title, note.text);
        const QByteArray written = viewer::writeArchive(notes);
        QCOMPARE(written, archive(records));
        const viewer::ReadResult r = viewer::readArchive(kImage + written);
        QVERIFY(r.ok());
        QCOMPARE(r.notes.size(), notes.size());
        for (qsizetype i = 0; i < notes.size(); ++i) {
            QCOMPARE(r.notes[i].title, notes[i].title);
            QCOMPARE(r.notes[i].text, notes[i].text);
        }
    }

    void noMarker_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("found");
        // With no archive, the reader reports the four bytes found in the marker's place, which
        // begins 8 bytes before the end.
        QTest::newRow("plain program") << kImage << kImage.right(8).left(4);
        QTest::newRow("marker in other case") << kImage + "ZVQM" + le32(0) << QByteArray("ZVQM");
        // The extra "!" shifts everything by one: the last 8 bytes now begin with "vqm" and the
        // first zero of the length.
        QTest::newRow("marker one byte early") << kImage + "zvqm" + le32(0) + "!" << QByteArray("vqm\0", 4);
        // Below 8 bytes there is no room for marker and length, so no found marker is reported
        // either.
        QTest::newRow("seven bytes") << QByteArray("zvqm\0\0\0", 7) << QByteArray();
        QTest::newRow("empty file") << QByteArray() << QByteArray();
    }
    void noMarker()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, found);
        const viewer::ReadResult r = viewer::readArchive(file);
        QCOMPARE(r.status, viewer::ReadResult::Status::NoArchive);
        QCOMPARE(r.foundMarker, found);
        QVERIFY(r.notes.isEmpty());
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("titlesRead");
        const QByteArray good = record("01 Good", "fine\r\n");
        // The area would start at 8 - 8 - 1 = -1.
        QTest::newRow("record area before the file start") << QByteArray("zvqm") + le32(1) << 63 << QStringList();
        // The length counts all bytes before the marker and one more, so this too would start at
        // -1, the nearest miss.
        QTest::newRow("record area one byte too long")
            << kImage + good + "zvqm" + le32(qint32(kImage.size() + good.size() + 1)) << 63 << QStringList();
        QTest::newRow("negative record area length") << kImage + good + "zvqm" + le32(-1) << 63 << QStringList();
        // FF FF reads as -1 in a signed 16-bit field.
        QTest::newRow("negative title length")
            << kImage + archive(good + le16(0xFFFF) + "abc") << 5 << QStringList{QStringLiteral("01 Good")};
        // 00 80 reads as -32768. The title "T" was read by then, yet the note is not listed: it
        // needs its text as well.
        QTest::newRow("text length with the top bit set")
            << kImage + archive(good + le16(1) + "T" + le16(0x8000) + "abc") << 5
            << QStringList{QStringLiteral("01 Good")};
        // A title of 2 bytes, then the text length is read from the marker ("zv")
        // and counts far more bytes than the file has.
        QTest::newRow("text length past the end")
            << kImage + archive(good + le16(2) + "AB") << 62 << QStringList{QStringLiteral("01 Good")};
        // A title of 20 bytes is asked for, with 5 + 8 = 13 left in the file.
        QTest::newRow("title past the end") << kImage + archive(le16(20) + "short") << 62 << QStringList();
        // The length takes its second byte from the marker's "z": 01 7A is 31233, far more than
        // the file holds.
        QTest::newRow("length field cut by the end of the file")
            << kImage + archive(good + QByteArray(1, '\x01')) << 62 << QStringList{QStringLiteral("01 Good")};
    }
    // Runs once for each row above. Notes read before the damage must be kept in order. The
    // failure text only has to be present; the number is what is compared.
    void damaged()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, number);
        QFETCH(QStringList, titlesRead);
        const viewer::ReadResult r = viewer::readArchive(file);
        QCOMPARE(r.status, viewer::ReadResult::Status::Failed);
        QCOMPARE(r.failureNumber, number);
        QVERIFY(!r.failureText.isEmpty());
        QStringList titles;
        for (const viewer::Note &n : r.notes)
            titles.append(QString::fromLatin1(n.title));
        QCOMPARE(titles, titlesRead);
    }

    void recordRunningIntoTheMarkerIsTheLast()
    {
        // The last text length counts 3 bytes where the area has 1 left: "x" and
        // two bytes of the marker.
        const QByteArray records = record("Q", "q") + le16(2) + "AB" + le16(3) + "x";
        const viewer::ReadResult r = viewer::readArchive(kImage + archive(records));
        QVERIFY(r.ok());
        // The overrun is flagged but is no failure, because 9 bytes were left in the file for the
        // 3 wanted. Reading stops there, as the position is now past the area's end.
        QVERIFY(r.ranIntoMarker);
        QCOMPARE(r.notes.size(), 2);
        QCOMPARE(r.notes[1].title, QByteArray("AB"));
        QCOMPARE(r.notes[1].text, QByteArray("xzv"));
    }

    void readsFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("viewer"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kImage + archive(record("AB", "x\r\n")));
        // Closing flushes the bytes, which must be on disk before readArchiveFile opens the path
        // by itself.
        file.close();
        const viewer::ReadResult r = viewer::readArchiveFile(path);
        QVERIFY(r.ok());
        QCOMPARE(r.notes.size(), 1);
        QCOMPARE(r.notes[0].text, QByteArray("x\r\n"));

        // A file that cannot be opened is a failure carrying the system's error number, not a file
        // without an archive.
        const viewer::ReadResult missing = viewer::readArchiveFile(dir.filePath(QStringLiteral("gone")));
        QCOMPARE(missing.status, viewer::ReadResult::Status::Failed);
        QCOMPARE(missing.failureNumber, ENOENT);
    }

    void archiveStart()
    {
        QByteArray withArchive = kImage + archive(record("AB", "x\r\n"));
        QByteArray plain = kImage;
        QByteArray bad = kImage + "zvqm" + le32(1000);
        // A QBuffer works on the array it points to, so the arrays are declared first and outlive
        // the buffers.
        QBuffer a(&withArchive), p(&plain), b(&bad);
        QVERIFY(a.open(QIODevice::ReadOnly) && p.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(viewer::archiveStart(a), qint64(kImage.size()));
        // Without an archive the result is the file's size, so both cases give the offset where
        // the program bytes end.
        QCOMPARE(viewer::archiveStart(p), qint64(kImage.size()));
        // Here the area would start at the image's size minus 1000, below 0, and -1 reports that.
        QCOMPARE(viewer::archiveStart(b), qint64(-1));
    }

    // Whatever the bytes, the reader ends with a verdict and never hands out more
    // than the file holds.
    void anyBytesAreSafe()
    {
        // The fixed seed gives the same 3000 files on each run, so a failure can be repeated.
        QRandomGenerator random(1234);
        for (int round = 0; round < 3000; ++round) {
            QByteArray records(int(random.bounded(40)), Qt::Uninitialized);
            for (char &c : records)
                c = char(random.bounded(256));
            // Small lengths now and then, so that some records are whole.
            if (records.size() >= 2 && random.bounded(2))
                records[1] = char(random.bounded(2));
            // One round in three takes any 32-bit length. The others stay within 3 of the true
            // one, where mistakes by a byte or so would show.
            const qint32 n =
                random.bounded(3) == 0 ? qint32(random.generate()) : qint32(records.size() + random.bounded(-3, 4));
            const QByteArray file = QByteArray(int(random.bounded(4)), 'I') + records + "zvqm" + le32(n);
            const viewer::ReadResult r = viewer::readArchive(file);
            qsizetype held = 0;
            for (const viewer::Note &note : r.notes)
                held += note.title.size() + note.text.size() + 4;
            QVERIFY(held <= file.size());
            // The marker is in its place in each round, so this verdict would be wrong whatever
            // the length says.
            QVERIFY(r.status != viewer::ReadResult::Status::NoArchive);
            // The area must fit in what precedes the 8 closing bytes. With up to 3 bytes of "I" in
            // front, a length slightly too large can still fit and is then not refused.
            if (n < 0 || n > file.size() - 8)
                QCOMPARE(r.failureNumber, 63);
        }
    }
};

// Reading bytes needs no window, so this runs without a display.
QTEST_GUILESS_MAIN(TestNotesArchive)
#include "tst_notesarchive.moc"
