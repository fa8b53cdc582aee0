/*
 * Pins down the binary layout of the font settings record and the rules for reading and rewriting
 * the file that holds it. One hand-written record serves as the reference: the encoder must
 * produce it, the decoder must take it apart, and the file cases cut, extend or replace it.
 * Reading a file yields a state and a writable() answer, and the cases check both, since a file
 * can be readable and still not be one to overwrite.
 */
#include "common/TextFile.h"
#include "frame/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Numbers are little-endian. In order: reserved length 0, name length 0x000b = 11, the 11 name
// bytes, the size in 8 bytes (0x1d4c0 = 120000), bold, italic, and the charset 0xee = 238. That
// makes 2 + 2 + 11 + 8 + 2 + 2 + 2 = 29 bytes.
const QByteArray kCourierRecord =
    QByteArray::fromHex("0000 0b00") + "Courier New" + QByteArray::fromHex("c0d4010000000000 0000 0000 ee00");

frame::FontSettings courierNew12()
{
    frame::FontSettings r;
    r.FontName = "Courier New";
    r.FontSize = 120000;
    r.FontCharset = 238;
    return r;
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString path_;

    // Puts bytes on disk without the encoder, so that a case can store records the encoder would
    // not produce.
    void writeRaw(const QByteArray &bytes)
    {
        QFile f(path_);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("Zorvik.ini"));
        QFile::remove(path_);
    }

    void courierNewIs29Bytes()
    {
        QCOMPARE(frame::EncodeFontSettings(courierNew12()), kCourierRecord);
        QCOMPARE(kCourierRecord.size(), 29);
    }

    void decodesTheExample()
    {
        const std::optional<frame::FontSettings> r = frame::DecodeFontSettings(kCourierRecord);
        QVERIFY(r);
        QCOMPARE(r->Reserved, QByteArray());
        QCOMPARE(r->FontName, QByteArray("Courier New"));
        QCOMPARE(r->FontSize, qint64(120000));
        QCOMPARE(r->FontBold, false);
        QCOMPARE(r->FontItalic, false);
        QCOMPARE(r->FontCharset, qint16(238));
    }

    void flagsAndFieldsRoundTrip()
    {
        frame::FontSettings r;
        r.FontName = "Arial \xb9"; // a Windows-1250 letter in the name
        r.FontSize = 107500;
        r.FontBold = true;
        r.FontItalic = true;
        r.FontCharset = -2;
        const QByteArray bytes = frame::EncodeFontSettings(r);
        // Skips both lengths, the 7 name bytes and the 8 size bytes, 19 in all, to reach the
        // flags. True is stored as ffff, and the charset -2 as feff, low byte first.
        QCOMPARE(bytes.mid(2 + 2 + 7 + 8), QByteArray::fromHex("ffff ffff feff"));
        const std::optional<frame::FontSettings> back = frame::DecodeFontSettings(bytes);
        QVERIFY(back);
        QCOMPARE(back->FontName, r.FontName);
        QCOMPARE(back->FontSize, r.FontSize);
        QCOMPARE(back->FontBold, true);
        QCOMPARE(back->FontItalic, true);
        QCOMPARE(back->FontCharset, qint16(-2));
    }

    void anyNonZeroFlagIsTrue_data()
    {
        QTest::addColumn<QByteArray>("bold");
        QTest::addColumn<bool>("expected");
        QTest::newRow("zero") << QByteArray::fromHex("0000") << false;
        QTest::newRow("minus one") << QByteArray::fromHex("ffff") << true;
        QTest::newRow("one") << QByteArray::fromHex("0100") << true;
        // Stored low byte first this is 256, so a decoder that looked at the low byte alone would
        // wrongly give false.
        QTest::newRow("high byte only") << QByteArray::fromHex("0001") << true;
    }
    void anyNonZeroFlagIsTrue()
    {
        QFETCH(QByteArray, bold);
        QByteArray bytes = kCourierRecord;
        // Bold starts at 2 + 2 + 11 + 8 = 23. Italic, at 25, stays zero and shows that the two
        // flags are read apart.
        bytes.replace(23, 2, bold);
        const std::optional<frame::FontSettings> r = frame::DecodeFontSettings(bytes);
        QVERIFY(r);
        QFETCH(bool, expected);
        QCOMPARE(r->FontBold, expected);
        QCOMPARE(r->FontItalic, false);
    }

    void bytesAfterTheRecordAreIgnored()
    {
        // Such a tail is normal in a real file, because writing a shorter record does not truncate
        // the longer one before it.
        const std::optional<frame::FontSettings> r = frame::DecodeFontSettings(kCourierRecord + "stale!");
        QVERIFY(r);
        QCOMPARE(r->FontName, QByteArray("Courier New"));
        QCOMPARE(r->FontCharset, qint16(238));
    }

    void readingFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("writable");
        using S = frame::SettingsFile::State;
        QTest::newRow("whole record") << kCourierRecord << int(S::Read) << true;
        // A damaged file may be overwritten: there is no complete record in it to lose.
        QTest::newRow("empty file") << QByteArray() << int(S::Damaged) << true;
        QTest::newRow("one byte") << QByteArray(1, '\0') << int(S::Damaged) << true;
        QTest::newRow("one byte short") << kCourierRecord.chopped(1) << int(S::Damaged) << true;
        // The length reads 0x7fff = 32767 while just 5 name bytes follow.
        QTest::newRow("name length past the end")
            << QByteArray::fromHex("0000 ff7f") + "Arial" << int(S::Damaged) << true;
        // A reserved length of 5 with 2 bytes behind it marks the file as foreign, and unlike a
        // damaged one it may not be overwritten.
        QTest::newRow("reserved length past the end") << QByteArray::fromHex("0500") + "ab" << int(S::Foreign) << false;
        // mid(2) drops the reference record's own zero length, and the new length 2 and "xy" take
        // its place. The record reads well, yet the reserved bytes alone make the file not
        // writable.
        QTest::newRow("whole record with reserved")
            << QByteArray::fromHex("0200") + "xy" + kCourierRecord.mid(2) << int(S::Read) << false;
    }
    void readingFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        QFETCH(bool, writable);
        writeRaw(bytes);
        const frame::SettingsFile file = frame::ReadSettingsFile(path_);
        QCOMPARE(int(file.state), state);
        QCOMPARE(file.writable(), writable);
        if (file.state != frame::SettingsFile::State::Read)
            QCOMPARE(file.record.FontName, QByteArray()); // nothing half-read
    }

    void missingFileMayBeWritten()
    {
        const frame::SettingsFile file = frame::ReadSettingsFile(path_);
        QCOMPARE(file.state, frame::SettingsFile::State::Missing);
        QVERIFY(file.writable());
    }

    void directoryIsLeftAlone()
    {
        // mkpath makes a directory under the settings file's own name.
        QVERIFY(QDir().mkpath(path_));
        const frame::SettingsFile file = frame::ReadSettingsFile(path_);
        QCOMPARE(file.state, frame::SettingsFile::State::Unreadable);
        QVERIFY(!file.writable());
        QVERIFY_THROWS_EXCEPTION(textfile::FileFailure, frame::WriteSettingsFile(path_, courierNew12()));
        // The QFile::remove in init leaves directories in place, so without this the next case
        // could not create its file.
        QVERIFY(QDir().rmdir(path_));
    }

    void writeCreatesTheFile()
    {
        frame::WriteSettingsFile(path_, courierNew12());
        QCOMPARE(textfile::readAll(path_), kCourierRecord);
    }

    void shorterRecordLeavesStaleBytes()
    {
        // The first write gives 29 bytes. The Arial record needs 2 + 2 + 5 + 8 + 6 = 23, so the
        // last 29 - 23 = 6 bytes of the old record remain after it.
        frame::WriteSettingsFile(path_, courierNew12());
        frame::FontSettings arial = courierNew12();
        arial.FontName = "Arial";
        frame::WriteSettingsFile(path_, arial);
        const QByteArray bytes = textfile::readAll(path_);
        QCOMPARE(bytes.size(), 29);
        QCOMPARE(bytes.left(23), frame::EncodeFontSettings(arial));
        QCOMPARE(bytes.mid(23), kCourierRecord.mid(23)); // the six stale bytes
        // The name length 5 tells the decoder where the fields lie, so the tail does not disturb
        // the result.
        const frame::SettingsFile file = frame::ReadSettingsFile(path_);
        QCOMPARE(file.state, frame::SettingsFile::State::Read);
        QCOMPARE(file.record.FontName, QByteArray("Arial"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
