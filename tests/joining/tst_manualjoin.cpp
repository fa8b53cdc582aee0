/*
 * Joins clipboard pieces to a page one after another and checks what is left on disk and in
 * memory. Each piece goes into the buffer, TakePiece adds its lines to the page and the log, and
 * one state carries the running total from piece to piece. Two more tests fix how a piece file is
 * cut into lines and what a failed page leaves behind.
 */
#include "common/TextFile.h"
#include "joining/ManualJoin.h"

#include "support/TestFolders.h"
#include <QDir>
#include <QTemporaryDir>

#include <QtTest>

// Each folder of data/manual holds the clipboard pieces piece1.txt, piece2.txt, ...
// taken in order, the lines they add to the page (page.txt) and the log (log.txt).
class TestManualJoin : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    // Every data row starts in an empty folder, so no page of the row before is added to.
    void init() { testfolders::emptyAndEnter(dir_.path()); }

    void pieces_data() { testfolders::addFolderRows(QStringLiteral(ZORVIK_TEST_DATA "/manual")); }
    void pieces()
    {
        QFETCH(QString, folder);
        Module1 m;
        joining::ManualJoinState state;
        QByteArray log;
        int total = 0;
        for (int i = 1; QFileInfo::exists(folder + QStringLiteral("/piece%1.txt").arg(i)); ++i) {
            m.TextBuffer = textfile::readAll(folder + QStringLiteral("/piece%1.txt").arg(i));
            total += joining::TakePiece(m, state, joining::PieceFileName(), path("page.html"), log);
            QVERIFY(m.TextBuffer.isEmpty());
        }
        QCOMPARE(log, textfile::readAll(folder + QStringLiteral("/log.txt")));
        const QByteArray page = textfile::readAll(path("page.html"));
        QCOMPARE(page, textfile::readAll(folder + QStringLiteral("/page.txt")));
        QCOMPARE(state.TotalLines, total);
        QCOMPARE(state.TotalLines, textfile::splitLines(page).size());
    }

    void pieceFileHoldsOneUtterancePerLineUntrimmed()
    {
        Module1 m;
        // Only a line ending in exactly "<br>" ends an utterance; others are joined to the next
        // with one space. So "  a<br> " with its trailing blank runs on into "b<br>", and "c<BR>",
        // "d" and the empty line run on to "e<br>".
        m.TextBuffer = "  a<br> \r\nb<br>\r\nc<BR>\r\nd\r\n\r\ne<br>";
        joining::WritePieceFile(m, joining::PieceFileName());
        QCOMPARE(textfile::readAll(joining::PieceFileName()), QByteArray("  a<br>  b<br>\r\nc<BR> d  e<br>\r\n"));
    }

    void failedPageKeepsTotal()
    {
        // A directory under the page's name makes writing the page fail, whoever runs the test.
        QVERIFY(QDir().mkdir(QStringLiteral("page.html")));
        Module1 m;
        joining::ManualJoinState state{"x<br>", 4};
        m.TextBuffer = "x<br>\r\ny<br>\r\n";
        QByteArray log;
        QVERIFY_THROWS_EXCEPTION(textfile::FileFailure,
                                 joining::TakePiece(m, state, joining::PieceFileName(), path("page.html"), log));
        QCOMPARE(state.TotalLines, 4);
        QCOMPARE(state.LastLine, QByteArray("x<br>"));
        QVERIFY(log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestManualJoin)
#include "tst_manualjoin.moc"
