/*
 * Checks what the reporting functions show to the user against what they append to the log. Each
 * case calls one of them with a FakePlatform, which keeps the messages it was given, and then
 * compares the log byte for byte with a stamp line plus the entry. All cases share one temporary
 * directory, so init has to bring the log, the Module1 state and the platform back to a fresh
 * start.
 */
#include "frame/Reports.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestReports : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    Module1 m_;
    FakePlatform platform_;

    QByteArray log() const { return textfile::readAll(dir_.filePath(QStringLiteral("Zorvik.log"))); }
    // The time is a constant, so the comparisons hold only with a clock that stands still. The
    // directory in the stamp is the current one, which init sets.
    QByteArray stamp() const
    {
        return "=== Zorvik " ZORVIK_VERSION "  1/3/05 8:15:07 PM  " + QDir::toNativeSeparators(dir_.path()).toUtf8() +
               " ===\r\n";
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir_.isValid());
        QDir::setCurrent(dir_.path());
        // WriteLog appends, so entries of an earlier case would otherwise stay in front of the
        // expected ones.
        QFile::remove(QStringLiteral("Zorvik.log"));
        m_ = Module1{};
        m_.ProgramTitle = QStringLiteral("Zorvik " ZORVIK_VERSION);
        m_.LogPath = QStringLiteral("Zorvik.log");
        platform_ = FakePlatform{};
    }

    void writeLogCreatesThenAppends()
    {
        frame::WriteLog(m_, platform_, "first");
        frame::WriteLog(m_, platform_, "second\r\nline");
        QCOMPARE(log(), stamp() + "first\r\n" + stamp() + "second\r\nline\r\n");
    }

    void reportErrorShowsThenLogs()
    {
        frame::ReportError(m_, platform_, QStringLiteral("When writing file: "), QStringLiteral("czat.html"),
                           textfile::FileFailure(13, QStringLiteral("Permission denied")));
        QCOMPARE(platform_.messages.size(), 1);
        QCOMPARE(platform_.messages[0].text,
                 QStringLiteral("Permission denied (13)\r\nWhen writing file: \r\nczat.html"));
        QCOMPARE(platform_.messages[0].icon, Platform::Icon::Warning);
        // An error entry is framed by =!! and !!!, a problem entry by the shorter =! and !!.
        QCOMPARE(log(), stamp() + "=!! Permission denied (13)\r\nWhen writing file: \r\nczat.html\r\n!!!\r\n\r\n");
    }

    void reportProblem()
    {
        frame::ReportProblem(m_, platform_, QStringLiteral("Opening Mail Header"), QStringLiteral("two\r\nlines"));
        QCOMPARE(platform_.lastText(), QStringLiteral("Opening Mail Header\r\ntwo\r\nlines"));
        QCOMPARE(log(), stamp() + "=! Opening Mail Header\r\ntwo\r\nlines\r\n!!\r\n\r\n");
    }

    void unwritableLogIsPassedOver()
    {
        // A directory in the log's place makes writing fail. QFile::remove does not take
        // directories away, hence the rmdir at the end.
        QDir().mkdir(QStringLiteral("Zorvik.log"));
        frame::ReportProblem(m_, platform_, QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(platform_.messages.size(), 1);
        QDir().rmdir(QStringLiteral("Zorvik.log"));
    }
};

QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
