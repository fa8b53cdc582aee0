/*
 * Checks the two-way conversion between the bytes of a page and the text a Qt text widget can
 * hold, and the mapping of a place in those bytes to a caret position in the widget. The
 * round-trip rows go through toWidget and back through fromWidget, so a byte lost or merged on
 * either way shows up.
 */
#include "common/WidgetText.h"

#include <QtTest>

class TestWidgetText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lines") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone lf and cr") << QByteArray("a\nb\rc\r\n");
        // The length is given because the constructor would otherwise stop at the NUL and keep
        // only "x".
        QTest::newRow("nul") << QByteArray("x\0y\r\n", 5);
        QTest::newRow("polish") << QByteArray("Za\xBF\xF3\xB3\xE6\r\n");
        QByteArray all;
        // The counter is an int, since a char could never reach 256 to end the loop.
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        QTest::newRow("every byte") << all;
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(widgettext::fromWidget(widgettext::toWidget(bytes)), bytes);
    }

    void nulAndLoneLfDoNotBreakTheText()
    {
        const QString shown = widgettext::toWidget(QByteArray("a\0b\nc", 5));
        // Five bytes give five characters: the NUL and the lone LF are each replaced by one other
        // character, not dropped.
        QCOMPARE(shown.size(), 5);
        QVERIFY(!shown.contains(QChar(0)));
        QVERIFY(!shown.contains(QLatin1Char('\n')));
    }

    void widgetBreaksBecomeCrLf()
    {
        const QString text =
            QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b") + QChar(0x2028) + QStringLiteral("c\r\nd\n");
        QCOMPARE(widgettext::fromWidget(text), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
    }

    void unmappableBecomesReference()
    {
        // The length 2 counts code points. U+1F600 takes two UTF-16 units, yet must give one
        // reference, not one for each surrogate.
        QCOMPARE(widgettext::fromWidget(QString::fromUcs4(U"\u4E2D\U0001F600", 2)), QByteArray("&#20013;&#128512;"));
    }

    // A place found in the bytes of a box's text, as a place in the box.
    void widgetPositionFollowsTheBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("before"); // the bytes up to the place
        QTest::addColumn<int>("position");
        QTest::newRow("line break is one character") << QStringLiteral("abc\ndef") << QByteArray("abc\r\n") << 4;
        QTest::newRow("block separator") << QStringLiteral("abc") + QChar(0x2029) + QStringLiteral("d")
                                         << QByteArray("abc\r\n") << 4;
        // The reference takes six bytes and the blank one, so byte offset 7 maps to position 2.
        QTest::newRow("reference is one character") << QStringLiteral("\u00f1 x") << QByteArray("&#241; ") << 2;
        QTest::newRow("pair of surrogates") << QString::fromUcs4(U"\U0001F600x", 2) << QByteArray("&#128512;") << 2;
        QTest::newRow("polish letter is one byte") << QStringLiteral("\u0105x") << QByteArray("\xB9") << 1;
        QTest::newRow("start") << QStringLiteral("abc") << QByteArray() << 0;
        QTest::newRow("end") << QStringLiteral("ab") << QByteArray("ab") << 2;
    }
    void widgetPositionFollowsTheBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, before);
        QFETCH(int, position);
        // Guards the row itself: the size of "before" is a meaningful offset only if the converted
        // text really starts with it.
        QVERIFY(widgettext::fromWidget(text).startsWith(before));
        QCOMPARE(widgettext::widgetPosition(text, before.size()), qsizetype(position));
    }
};

QTEST_GUILESS_MAIN(TestWidgetText)
#include "tst_widgettext.moc"
