/*
 * Checks the conversion between decimal character references in a page and the single bytes the
 * editor works on, together with the key table for typing Polish letters. LoadCodes fills one set
 * of tables before the first test, and the decoder, the encoder and the key lookups all use that
 * set. Decoding accepts more than encoding produces, so the two directions have their own rows,
 * and only the Polish letters are checked for a full round trip.
 */
#include "editor/Conversion.h"

#include <QtTest>

class TestConversion : public QObject {
    Q_OBJECT
    editor::ConversionTables t_;

private Q_SLOTS:
    void initTestCase() { editor::LoadCodes(t_); }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("decoded");
        QTest::newRow("polish word") << QByteArray("Za&#380;&#243;&#322;&#263;") << QByteArray("Za\xBF\xF3\xB3\xE6");
        // A code below 256 is taken as the byte value itself: 140 gives 0x8C, without a look at
        // what Unicode has at 140.
        QTest::newRow("below 256 is a byte") << QByteArray("&#140;&#233;") << QByteArray("\x8C\xE9");
        QTest::newRow("ampersand and less") << QByteArray("&#38;&#60;") << QByteArray("&<");
        QTest::newRow("leading zeros") << QByteArray("&#000261;") << QByteArray("\xB9");
        QTest::newRow("no semicolon at end") << QByteArray("a&#12") << QByteArray("a&#12");
        QTest::newRow("other char before ;") << QByteArray("&#12x;") << QByteArray("&#12x;");
        // Codes without a byte in the tables stay as text. Cut to eight bits, 300 would turn into
        // 44, a comma.
        QTest::newRow("300 257 1000") << QByteArray("&#300;&#257;&#1000;") << QByteArray("&#300;&#257;&#1000;");
        // The number exceeds 64 bits, so it must neither wrap round to a valid code nor be
        // shortened to 261.
        QTest::newRow("twenty digits") << QByteArray("&#26100000000000000261;")
                                       << QByteArray("&#26100000000000000261;");
        QTest::newRow("ampersand before") << QByteArray("&&#261;") << QByteArray("&\xB9");
        // The failed start "&#" is copied out and the search goes on at the next ampersand, so the
        // reference behind it is still found.
        QTest::newRow("hash before") << QByteArray("&#&#261;") << QByteArray("&#\xB9");
        QTest::newRow("hexadecimal") << QByteArray("&#x105;") << QByteArray("&#x105;");
        // A reference without digits counts as zero, so both forms give a NUL byte.
        QTest::newRow("zero") << QByteArray("a&#0;b&#;c") << QByteArray("a\0b\0c", 5);
        QTest::newRow("lone amp at end") << QByteArray("x&") << QByteArray("x&");
        QTest::newRow("amp hash at end") << QByteArray("x&#") << QByteArray("x&#");
    }
    void decode()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, decoded);
        QCOMPARE(editor::ConvertFromUnicode(t_, line), decoded);
    }

    void encode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("polish word") << QByteArray("Za\xBF\xF3\xB3\xE6\r\n")
                                     << QByteArray("Za&#380;&#243;&#322;&#263;\r\n");
        // 0xB1, 0x9A and 0xB9 all encode to &#261;, which decodes to 0xB9 alone, so the first two
        // do not survive a round trip.
        QTest::newRow("plus-minus is a ogonek") << QByteArray("\xB1") << QByteArray("&#261;");
        QTest::newRow("s caron is a ogonek") << QByteArray("\x9A") << QByteArray("&#261;");
        QTest::newRow("iso positions") << QByteArray("\xA1\xA6\xAC\xB6\xBC")
                                       << QByteArray("&#260;&#346;&#377;&#347;&#378;");
        QTest::newRow("markup unchanged") << QByteArray("<b>&amp;&#38;</b>") << QByteArray("<b>&amp;&#38;</b>");
        QTest::newRow("capital O acute") << QByteArray("\xD3") << QByteArray("&#211;");
    }
    void encode()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(editor::ConvertToUnicode(t_, text), encoded);
    }

    void everyPolishLetterRoundTrips()
    {
        const QByteArray letters("\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
        QCOMPARE(editor::ConvertFromUnicode(t_, editor::ConvertToUnicode(t_, letters)), letters);
        // Byte 185 is 0xB9, so a page holding &#185; is written back with &#261;.
        QCOMPARE(editor::ConvertFromUnicode(t_, "&#185;"), QByteArray("\xB9"));
        QCOMPARE(editor::ConvertToUnicode(t_, "\xB9"), QByteArray("&#261;"));
    }

    void keyMap_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("byte");
        // The state adds up 1 for Shift, 2 for Ctrl and 4 for Alt, so 5 is Alt+Shift and 6 is
        // Ctrl+Alt. A result of 0 means the key gives no letter.
        QTest::newRow("Alt+A") << int('A') << 4 << 185;
        QTest::newRow("Alt+Shift+A") << int('A') << 5 << 165;
        QTest::newRow("Alt+Y z acute") << int('Y') << 4 << 159;
        QTest::newRow("Alt+Shift+Z") << int('Z') << 5 << 175;
        QTest::newRow("Alt+S") << int('S') << 4 << 156;
        QTest::newRow("Alt+X unmapped") << int('X') << 4 << 0;
        QTest::newRow("Ctrl+Alt+A unmapped") << int('A') << 6 << 0;
        QTest::newRow("Shift+A unmapped") << int('A') << 1 << 0;
    }
    void keyMap()
    {
        QFETCH(int, key);
        QFETCH(int, state);
        QFETCH(int, byte);
        QCOMPARE(int(t_.KeyMap[key][state]), byte);
    }
};

QTEST_GUILESS_MAIN(TestConversion)
#include "tst_conversion.moc"
