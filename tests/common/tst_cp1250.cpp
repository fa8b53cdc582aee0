/*
 * Checks the conversion between Windows-1250 bytes and Unicode in both directions. One test sends
 * all 256 bytes there and back, another pins single letters by number, and a third covers
 * characters the code page lacks. The last compares the table with Qt's own converter where there
 * is one.
 */
#include "common/Cp1250.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

class TestCp1250 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = cp1250::toUnicode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(cp1250::fromUnicode(text), all);
        // 256 different characters mean that no two bytes share one, without which the way back
        // would be ambiguous.
        QSet<QChar> distinct(text.begin(), text.end());
        QCOMPARE(distinct.size(), 256);
    }

    void knownLetters_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("codePoint");
        QTest::newRow("a ogonek") << 185 << 0x0105;
        QTest::newRow("S acute") << 140 << 0x015A;
        QTest::newRow("z acute") << 159 << 0x017A;
        QTest::newRow("L stroke") << 163 << 0x0141;
        QTest::newRow("euro") << 128 << 0x20AC;
        // Bytes without a letter map to the control character of the same number, so that no byte
        // is lost in a round trip.
        QTest::newRow("undefined 0x81 keeps C1") << 0x81 << 0x81;
        QTest::newRow("undefined 0x98 keeps C1") << 0x98 << 0x98;
        QTest::newRow("dot above") << 255 << 0x02D9;
    }
    void knownLetters()
    {
        QFETCH(int, byte);
        QFETCH(int, codePoint);
        QCOMPARE(int(cp1250::toUnicode(static_cast<unsigned char>(byte)).unicode()), codePoint);
        QCOMPARE(cp1250::fromUnicode(char32_t(codePoint)), byte);
    }

    void unmappableBecomesReference()
    {
        const QString text = QStringLiteral("a") + QChar(0x4E2D) + QString::fromUcs4(U"\U0001F600", 1) + QChar(0x00E9);
        // 0x4E2D is 20013 in decimal and 0x1F600 is 128512. The second is a surrogate pair in the
        // QString but must give one reference, not two. U+00E9 exists in the code page and stays a
        // single byte.
        QCOMPARE(cp1250::fromUnicode(text), QByteArray("a&#20013;&#128512;\xE9"));
    }

    // The own table must say what the platform's converter says, byte for byte.
    void tableMatchesIcu()
    {
        QStringDecoder decoder("windows-1250");
        QStringEncoder encoder("windows-1250");
        if (!decoder.isValid() || !encoder.isValid())
            QSKIP("this Qt has no ICU-backed Windows-1250 converter");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString icu = decoder.decode(QByteArrayView(&byte, 1));
            QCOMPARE(icu, QString(cp1250::toUnicode(static_cast<unsigned char>(b))));
            const QByteArray back = encoder.encode(icu);
            QCOMPARE(back, QByteArray(1, byte));
            QCOMPARE(cp1250::fromUnicode(icu), back);
        }
    }
};

QTEST_GUILESS_MAIN(TestCp1250)
#include "tst_cp1250.moc"
