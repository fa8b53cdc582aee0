/*
 * Drives the template editor through its whole cycle: EditTemplate loads a template file, shows it
 * in a frmE window and, if it was edited, writes it back when the window closes. The window is
 * reached from a handler queued in platform_.modalHandlers, which showModal runs while
 * EditTemplate is still active, so handlers and message answers must be queued before the call.
 * Captured values, recorded messages and the files on disk then tell the outcome. init() rebuilds
 * the folder, m_ and platform_, so one test does not see the remains of another.
 */
#include "common/TextFile.h"
#include "common/WidgetText.h"
#include "support/FakePlatform.h"
#include "templates/Templates.h"
#include "templates/frmE.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Far in the past, so a rewritten file shows a different modification time even when its bytes are
// the same.
const QDateTime kOld(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

// Content that is hard to carry through a text widget unchanged: every byte value once, including
// 0 and a lone LF and CR (10 and 13), then CRLF lines, a 300-character line and an end without
// CRLF; 590 bytes in all.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes + "\r\nsecond line\r\n" + QByteArray(300, 'w') + "\r\nlast, no line end";
}

void setOld(const QString &path)
{
    QFile f(path);
    // ReadWrite keeps the content, where WriteOnly alone would truncate the file before its time
    // is set.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(kOld, QFileDevice::FileModificationTime));
}
// Types one character, also one outside Latin-1.
void typeChar(QWidget *w, QChar c)
{
    // The character travels as the text of the event, because the char parameter of
    // QTest::keyClick could not hold one such as U+017C.
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

class TestFrmE : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    Module1 m_;
    FakePlatform platform_;

    QString path(const QString &name) const { return dir_.filePath(name); }

private Q_SLOTS:
    // Qt Test calls this before each test function, and before each row of those with data.
    void init()
    {
        QDir d(dir_.path());
        // Removes the whole tree, because some tests leave subdirectories behind. It is made again
        // under the same name, so the paths that path() gave to data rows still hold.
        d.removeRecursively();
        QVERIFY(QDir().mkpath(dir_.path()));
        QDir::setCurrent(dir_.path());
        m_ = Module1();
        m_.FilesDir = withTrailingSeparator(dir_.path());
        m_.LogPath = path(QStringLiteral("Zorvik.log"));
        m_.THPrefix = QStringLiteral("Zorvik_TH-");
        m_.THIds = QStringList{QStringLiteral("czat"), QStringLiteral("klub")};
        // The highest index into THIds, not the count: two ids give 1.
        m_.THLast = 1;
        m_.MHPath = path(QStringLiteral("Zorvik_MH.zvt"));
        m_.TTPath = path(QStringLiteral("Zorvik_TT.zvt"));
        m_.GHPath = path(QStringLiteral("Zorvik_GH.zvt"));
        m_.GTPath = path(QStringLiteral("Zorvik_GT.zvt"));
        m_.IHPath = path(QStringLiteral("Zorvik_IH.zvt"));
        m_.ITPath = path(QStringLiteral("Zorvik_IT.zvt"));
        templates::SetTHPath(m_);
        // Drops unused answers and handlers as well as the records, which the next test would
        // otherwise take for its own.
        platform_ = FakePlatform();
    }

    void untouchedLeavesFileAsItWas_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("existing template") << true;
        QTest::newRow("missing template") << false;
    }

    // Opening and closing without an edit must not write: an existing file keeps its bytes and
    // time, and a missing one is not created.
    void untouchedLeavesFileAsItWas()
    {
        QFETCH(bool, exists);
        if (exists) {
            textfile::replaceFile(m_.TTPath, allBytes());
            setOld(m_.TTPath);
        }
        QByteArray shown;
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            // toRawText keeps no-break spaces, while toPlainText would turn them into plain spaces
            // and lose the byte 0xA0 of allBytes().
            shown = widgettext::fromWidget(static_cast<frmE &>(w).txtE->document()->toRawText());
            w.close();
        });
        EditTemplate(m_, platform_, TemplateKind::TT, 0, nullptr);
        // Proves that the window was shown and the handler ran; without this, an empty shown in
        // the missing row would prove nothing.
        QCOMPARE(platform_.modalWindows.size(), 1);
        QVERIFY(platform_.messages.isEmpty());
        QCOMPARE(QFileInfo::exists(m_.TTPath), exists);
        if (exists) {
            QCOMPARE(shown, allBytes());
            QCOMPARE(textfile::readAll(m_.TTPath), allBytes());
            QCOMPARE(QFileInfo(m_.TTPath).lastModified().toUTC(), kOld);
        } else {
            QVERIFY(shown.isEmpty());
        }
    }

    void editsAreStored_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArray>("after");
        // The text ends as it began, yet it counts as edited, so the file is written again with
        // equal bytes.
        QTest::newRow("type and delete writes the same bytes")
            << true << allBytes() << QStringLiteral("x\b") << allBytes();
        QTest::newRow("emptied gives 0 bytes")
            << true << QByteArray("a\r\nb\r\n") << QStringLiteral("clear") << QByteArray();
        // Return adds a line break that is stored as CRLF, whatever the platform's own line end.
        QTest::newRow("typed into a missing file creates it")
            << false << QByteArray() << QStringLiteral("ab\ncd") << QByteArray("ab\r\ncd");
        QTest::newRow("no line end added")
            << true << QByteArray("<p>\r\n") << QStringLiteral("</p>") << QByteArray("<p>\r\n</p>");
        // The typed letter U+017C must become the single byte 0xBF, and the 0xB9 before it must
        // survive loading and saving.
        QTest::newRow("polish letters in windows-1250")
            << true << QByteArray("\xb9") << QString::fromUtf8("ż") << QByteArray("\xb9\xbf");
    }

    void editsAreStored()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QString, edit);
        QFETCH(QByteArray, after);
        if (exists) {
            textfile::replaceFile(m_.GHPath, before);
            setOld(m_.GHPath);
        }
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            auto &e = static_cast<frmE &>(w);
            // Loading the text must not count as an edit. A check that fails in here leaves only
            // the handler; showModal then closes the window and the test goes on after
            // EditTemplate.
            QVERIFY(!e.Changed);
            // Moves the caret to the end so that typing appends: "<p>\r\n" plus "</p>" gives
            // "<p>\r\n</p>".
            QTest::keyClick(e.txtE, Qt::Key_End, Qt::ControlModifier);
            if (edit == QLatin1String("clear")) {
                QTest::keyClick(e.txtE, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(e.txtE, Qt::Key_Delete);
            } else {
                for (const QChar c : edit) {
                    if (c == QLatin1Char('\b'))
                        QTest::keyClick(e.txtE, Qt::Key_Backspace);
                    else if (c == QLatin1Char('\n'))
                        QTest::keyClick(e.txtE, Qt::Key_Return);
                    else
                        typeChar(e.txtE, c);
                }
            }
            // Holds for "x\b" too: Changed records that an edit took place, not that the text
            // differs.
            QVERIFY(e.Changed);
            w.close();
        });
        EditTemplate(m_, platform_, TemplateKind::GH, 0, nullptr);
        QVERIFY(platform_.messages.isEmpty());
        QVERIFY(QFileInfo::exists(m_.GHPath));
        QCOMPARE(textfile::readAll(m_.GHPath), after);
        // The bytes alone cannot show a write in the row where before and after are equal; the
        // time can.
        QVERIFY(QFileInfo(m_.GHPath).lastModified().toUTC() != kOld);
    }

    void captions_data()
    {
        QTest::addColumn<TemplateKind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("MH") << TemplateKind::MH
                            << QStringLiteral("Mail Header = ") + path(QStringLiteral("Zorvik_MH.zvt"));
        QTest::newRow("TH") << TemplateKind::TH << QStringLiteral("TH: ") + path(QStringLiteral("Zorvik_TH-klub.zvt"));
        QTest::newRow("TT") << TemplateKind::TT
                            << QStringLiteral("Transcript Trailer = ") + path(QStringLiteral("Zorvik_TT.zvt"));
        QTest::newRow("GH") << TemplateKind::GH
                            << QStringLiteral("GG Header = ") + path(QStringLiteral("Zorvik_GH.zvt"));
        QTest::newRow("GT") << TemplateKind::GT
                            << QStringLiteral("GG Trailer = ") + path(QStringLiteral("Zorvik_GT.zvt"));
        QTest::newRow("IH") << TemplateKind::IH
                            << QStringLiteral("Index Header = ") + path(QStringLiteral("Zorvik_IH.zvt"));
        QTest::newRow("IT") << TemplateKind::IT
                            << QStringLiteral("Index Trailer = ") + path(QStringLiteral("Zorvik_IT.zvt"));
    }

    void captions()
    {
        QFETCH(TemplateKind, kind);
        QFETCH(QString, caption);
        QString title;
        // Only reads the title; showModal closes the window afterwards.
        platform_.modalHandlers.enqueue([&](QWidget &w) { title = w.windowTitle(); });
        // Index 1 picks klub for the TH row; the captions expected for the other kinds do not
        // depend on it.
        EditTemplate(m_, platform_, kind, 1, nullptr);
        QCOMPARE(title, caption);
        // Cuts the label off the caption, so "TH: " plus a path leaves the path.
        QCOMPARE(m_.EditPath, caption.mid(caption.indexOf(dir_.path())));
    }

    // Choosing a header entry moves THIndex and THPath to it and keeps them there after the window
    // closes, even though nothing was typed and no file was created.
    void headerEntrySelectsTheHeaderUntouched()
    {
        QCOMPARE(m_.THIndex, 0);
        EditTemplate(m_, platform_, TemplateKind::TH, 1, nullptr);
        QCOMPARE(m_.THIndex, 1);
        QCOMPARE(m_.THPath, path(QStringLiteral("Zorvik_TH-klub.zvt")));
        QVERIFY(!QFileInfo::exists(m_.THPath));
        // Other entries leave the selected header alone.
        EditTemplate(m_, platform_, TemplateKind::MH, 0, nullptr);
        // MH was opened with index 0, so THIndex would have fallen back to 0 if that argument
        // counted for it.
        QCOMPARE(m_.THIndex, 1);
    }

    void writeFailureKeepsTheText()
    {
        // The folder "gone" does not exist, so the first write fails.
        m_.MHPath = path(QStringLiteral("gone/Zorvik_MH.zvt"));
        platform_.answers.enqueue(Platform::Answer::Ok); // the error box
        platform_.answers.enqueue(Platform::Answer::No); // keep editing
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            auto &e = static_cast<frmE &>(w);
            QTest::keyClicks(e.txtE, QStringLiteral("Subject: chat"));
            // The write, the error box and the question all happen inside this call, so both
            // messages can be checked right after it. The answer No refuses the close.
            w.close();
            QVERIFY(w.isVisible());
            QCOMPARE(e.txtE->toPlainText(), QStringLiteral("Subject: chat"));
            QCOMPARE(platform_.messages.size(), 2);
            const auto &error = platform_.messages.at(0);
            QCOMPARE(error.icon, Platform::Icon::Warning);
            // Only the end of the text is compared, as the part before it describes the error
            // itself.
            QVERIFY(error.text.endsWith(QStringLiteral("\r\nWhen writing template: \r\n") + m_.MHPath));
            QCOMPARE(platform_.messages.at(1).icon, Platform::Icon::Question);
            QCOMPARE(platform_.messages.at(1).defaultAnswer, Platform::Answer::No);
            // The user makes the folder; closing again stores the text.
            QVERIFY(QDir().mkpath(path(QStringLiteral("gone"))));
            // No answers are left in the queue and none are needed: the write now succeeds, and
            // the count after EditTemplate is still 2.
            w.close();
            QVERIFY(!w.isVisible());
        });
        EditTemplate(m_, platform_, TemplateKind::MH, 0, nullptr);
        QCOMPARE(platform_.messages.size(), 2);
        QCOMPARE(textfile::readAll(m_.MHPath), QByteArray("Subject: chat"));
        QVERIFY(textfile::readAll(m_.LogPath).contains("When writing template: "));
    }

    // The counterpart of the test above: answering Yes to the question closes the window, gives up
    // the typed text and leaves the old file content in place.
    void writeFailureMayBeLeftOnRequest()
    {
        textfile::replaceFile(m_.TTPath, "kept");
        QVERIFY(QFile::setPermissions(m_.TTPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        platform_.answers.enqueue(Platform::Answer::Ok);
        platform_.answers.enqueue(Platform::Answer::Yes);
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            QTest::keyClicks(static_cast<frmE &>(w).txtE, QStringLiteral("lost"));
            w.close();
            QVERIFY(!w.isVisible());
        });
        EditTemplate(m_, platform_, TemplateKind::TT, 0, nullptr);
        QCOMPARE(platform_.messages.size(), 2);
        QVERIFY(platform_.messages.at(0).text.contains(QStringLiteral("When writing template: ")));
        QCOMPARE(textfile::readAll(m_.TTPath), QByteArray("kept"));
        QFile::setPermissions(m_.TTPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void unreadableTemplateIsReportedAndNotOpened()
    {
        // A directory under the template's name exists but cannot be read as a file, unlike a
        // missing template, which opens as an empty editor.
        QVERIFY(QDir().mkpath(m_.GTPath));
        EditTemplate(m_, platform_, TemplateKind::GT, 0, nullptr);
        QVERIFY(platform_.modalWindows.isEmpty());
        QCOMPARE(platform_.messages.size(), 1);
        QVERIFY(platform_.messages.at(0).text.endsWith(QStringLiteral("\r\nWhen loading template: \r\n") + m_.GTPath));
        QVERIFY(QFileInfo(m_.GTPath).isDir());
    }
};

// The tests create real widgets, so they need the QApplication this macro sets up.
QTEST_MAIN(TestFrmE)
#include "tst_frme.moc"
