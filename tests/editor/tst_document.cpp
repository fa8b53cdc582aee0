/*
 * Checks how a page is read into portions of at most 100 lines, with its references decoded to
 * bytes, and how a save encodes the portions and writes them back. Most tests write a file, load
 * it, look at the portions and compare the file after a save. All tests share one temporary
 * directory, so each uses file names of its own. The file label is tested on a document filled in
 * by hand, without a file.
 */
#include "common/TextFile.h"
#include "editor/Document.h"

#include <QTemporaryDir>
#include <QtTest>

class TestDocument : public QObject {
    Q_OBJECT
    editor::ConversionTables t_;
    QTemporaryDir dir_;

    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Each line carries a reference, so a save that forgot to encode would not reproduce the file.
    static QByteArray lines(int n)
    {
        QByteArray text;
        for (int i = 1; i <= n; ++i)
            text += "line " + QByteArray::number(i) + " &#261;\r\n";
        return text;
    }

private Q_SLOTS:
    void initTestCase() { editor::LoadCodes(t_); }

    void portions_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QList<int>>("portionLines");
        QTest::newRow("250 lines") << 250 << QList<int>{100, 100, 50};
        // An exact multiple of 100 must not leave an empty third portion.
        QTest::newRow("200 lines") << 200 << QList<int>{100, 100};
        QTest::newRow("one line") << 1 << QList<int>{1};
    }
    void portions()
    {
        QFETCH(int, lineCount);
        QFETCH(QList<int>, portionLines);
        textfile::replaceFile(path("p.html"), lines(lineCount));
        const editor::LoadedDocument doc = editor::LoadDocument(t_, path("p.html"));
        QVERIFY(doc.exists);
        QCOMPARE(doc.lineCount, lineCount);
        QCOMPARE(doc.portions.size(), portionLines.size());
        for (int i = 0; i < portionLines.size(); ++i)
            QCOMPARE(int(doc.portions[i].count("\r\n")), portionLines[i]);
        // In memory the letter is the single byte 0xB9; only the file holds &#261;.
        QVERIFY(doc.portions[0].startsWith("line 1 \xB9\r\n"));
        // A save writes back exactly what was loaded.
        editor::SaveDocument(t_, path("p.html"), doc.portions);
        QCOMPARE(textfile::readAll(path("p.html")), lines(lineCount));
    }

    void lineEndsAfterLoadAndSave_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("no final line end") << QByteArray("one") << 1 << QByteArray("one\r\n");
        // An LF does not end a line here: the whole content is one line, and the save adds CR LF
        // behind the last LF.
        QTest::newRow("LF only is one line") << QByteArray("a\nb\nc\n") << 1 << QByteArray("a\nb\nc\n\r\n");
        // A lone CR does end a line, and comes back as CR LF.
        QTest::newRow("lone CR ends lines") << QByteArray("a\rb\r") << 2 << QByteArray("a\r\nb\r\n");
        // Nine bytes shrink to six: the four of &#0; load as one NUL, which the save writes as it
        // is. Both lengths are given because of the NULs.
        QTest::newRow("binary and NUL") << QByteArray("\x00\x01\xFF&#0;\r\n", 9) << 1
                                        << QByteArray("\x00\x01\xFF\x00\r\n", 6);
    }
    void lineEndsAfterLoadAndSave()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, lineCount);
        QFETCH(QByteArray, saved);
        textfile::replaceFile(path("x.html"), content);
        const editor::LoadedDocument doc = editor::LoadDocument(t_, path("x.html"));
        QCOMPARE(doc.lineCount, lineCount);
        editor::SaveDocument(t_, path("x.html"), doc.portions);
        QCOMPARE(textfile::readAll(path("x.html")), saved);
    }

    void emptyAndMissing()
    {
        textfile::replaceFile(path("empty.html"), QByteArray());
        editor::LoadedDocument doc = editor::LoadDocument(t_, path("empty.html"));
        QVERIFY(doc.exists);
        // An empty file and a missing one are told apart by "exists", not by the portions. An
        // empty path counts as missing and throws nothing.
        QVERIFY(doc.portions.isEmpty());
        QCOMPARE(doc.lineCount, 0);
        doc = editor::LoadDocument(t_, path("missing.html"));
        QVERIFY(!doc.exists);
        QVERIFY(!editor::LoadDocument(t_, QString()).exists);
    }

    void directoryIsReported()
    {
        QDir(dir_.path()).mkdir(QStringLiteral("folder.html"));
        QVERIFY_THROWS_EXCEPTION(textfile::FileFailure, editor::LoadDocument(t_, path("folder.html")));
    }

    void failedSaveKeepsOldFile()
    {
        textfile::replaceFile(path("ro.html"), "old\r\n");
        // The directory stays writable, so it is the protection of the page itself that has to
        // stop the save.
        QFile::setPermissions(path("ro.html"), QFile::ReadOwner);
        QVERIFY_THROWS_EXCEPTION(textfile::FileFailure,
                                 editor::SaveDocument(t_, path("ro.html"), {QByteArray("new\r\n")}));
        QFile::setPermissions(path("ro.html"), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(textfile::readAll(path("ro.html")), QByteArray("old\r\n"));
        // The pattern also finds leftovers whose names begin with that of the page.
        const QStringList left = QDir(dir_.path()).entryList({QStringLiteral("ro.html*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("ro.html")});
    }

    void fileLabel()
    {
        editor::LoadedDocument doc;
        doc.size = 1234567;
        doc.modified = QDateTime(QDate(2005, 1, 3), QTime(20, 15, 7));
        // The same date and size are formatted by the locale passed in: 3 January is 1/3/05 in the
        // American form and 03.01.05 in the German one.
        QCOMPARE(
            editor::FileLabelText(QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("czat.html"), doc),
            QStringLiteral("czat.html  1,234,567  1/3/05 8:15:07 PM"));
        QCOMPARE(editor::FileLabelText(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("a"), doc),
                 QStringLiteral("a  1.234.567  03.01.05 20:15:07"));
    }
};

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
