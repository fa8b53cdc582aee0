// zorvik-join where a mail filter or cron job meets it: a second run in the same
// data directory, and runs killed (SIGKILL) at many points. A killed run must leave
// every page and piece under its own name whole, and a rerun must reach the same
// pages as a run that was never interrupted.
#include "common/TextFile.h"
#include "joining/DataLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <map>
#include <memory>

namespace {

using Files = std::map<QString, QByteArray>;

constexpr int kDays = 4;
constexpr int kMailsPerDay = 10;
constexpr int kLinesPerMail = 400;
constexpr int kNewLinesPerMail = 150;
constexpr int kKillPoints = 30;

QByteArray fixture(const char *name)
{
    return textfile::readAll(QStringLiteral(ZORVIK_TEST_DATA "/join/") + QLatin1String(name));
}

// One A file per day, each mail taking up the one before it (a sliding window of a
// chat), so that the run writes many pieces and a page per day.
QByteArray mailFile(int day)
{
    QByteArray out;
    for (int mail = 0; mail < kMailsPerDay; ++mail) {
        out += "Subject: chat transcript\r\n";
        out += QStringLiteral("Date: Mon, %1 Jan 2005 20:%2:00 +0100\r\n")
                   .arg(day)
                   .arg(mail * 5, 2, 10, QLatin1Char('0'))
                   .toLatin1();
        out += "From: chat server\r\n";
        const int first = mail * kNewLinesPerMail;
        for (int line = first; line < first + kLinesPerMail; ++line)
            out += "user" + QByteArray::number(line % 7) + ": day " + QByteArray::number(day) + " line " +
                   QByteArray::number(line) + "<br>\r\n";
        out += "</body>\r\n";
    }
    return out;
}

// The same chat as mailFile(day) for days first to last, as a mail program delivers
// it into an mbox file (LF line ends, each message with its own Message-ID).
QByteArray mbox(int first, int last)
{
    QByteArray out;
    for (int day = first; day <= last; ++day) {
        for (int mail = 0; mail < kMailsPerDay; ++mail) {
            const QByteArray minute = QByteArray::number(mail * 5).rightJustified(2, '0');
            out += "From czat@example.pl Mon Jan  " + QByteArray::number(day) + " 20:" + minute + ":09 2005\n";
            out += "Message-ID: <d" + QByteArray::number(day) + "m" + QByteArray::number(mail) + "@example.pl>\n";
            out += "Subject: chat transcript\n";
            out += "Date: Mon, " + QByteArray::number(day) + " Jan 2005 20:" + minute + ":00 +0100\n";
            out += "From: chat server <czat@example.pl>\n";
            out += "Content-Type: text/html; charset=us-ascii\n\n";
            const int from = mail * kNewLinesPerMail;
            for (int line = from; line < from + kLinesPerMail; ++line)
                out += "user" + QByteArray::number(line % 7) + ": day " + QByteArray::number(day) + " line " +
                       QByteArray::number(line) + "<br>\n";
            out += "\n";
        }
    }
    return out;
}

Files filesOf(const QString &dir, const QString &pattern)
{
    Files files;
    for (const QString &name : QDir(dir).entryList({pattern}, QDir::Files | QDir::Hidden))
        files[name] = textfile::readAll(QDir(dir).filePath(name));
    return files;
}

} // namespace

class TestJoinFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    QString files_;
    int dirs_ = 0;

    // A fresh data directory holding the day's mail files.
    QString dataDir()
    {
        const QString dir = root_->filePath(QStringLiteral("data%1").arg(++dirs_));
        QDir().mkpath(dir);
        for (int day = 1; day <= kDays; ++day)
            textfile::replaceFile(QDir(dir).filePath(QStringLiteral("A-%1.txt").arg(day)), mailFile(day));
        return dir;
    }
    void start(QProcess &process, const QString &dir, QStringList args) const
    {
        args.prepend(files_);
        args.prepend(QStringLiteral("--files"));
        process.setWorkingDirectory(dir);
        process.start(QStringLiteral(ZORVIK_JOIN_EXE), args);
        QVERIFY(process.waitForStarted());
    }
    // Returns when the run has taken the data directory's lock, that is when its work
    // begins (or when it has ended).
    static void waitForWork(QProcess &process, const QString &dir)
    {
        const QString lock = QDir(dir).filePath(QLatin1String(joining::kLockFileName));
        while (!QFile::exists(lock) && process.state() == QProcess::Running && !process.waitForFinished(0))
            QThread::usleep(100);
    }
    int run(const QString &dir, const QStringList &args) const
    {
        QProcess process;
        start(process, dir, args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

private Q_SLOTS:
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        files_ = root_->filePath(QStringLiteral("files"));
        QDir().mkpath(files_);
        for (const char *name : {"Zorvik_MH.zvt", "Zorvik_TH-czat.zvt", "Zorvik_TT.zvt"})
            textfile::replaceFile(QDir(files_).filePath(QLatin1String(name)), fixture(name));
    }
    void cleanup() { root_.reset(); }

    // With --no-wait a run fails at once while another holds the data directory,
    // and touches nothing.
    void noWaitFailsAtOnce()
    {
        const QString dir = dataDir();
        QDir::setCurrent(dir);
        joining::DataLock other;
        QVERIFY(other.tryLock());
        QProcess process;
        start(process, dir, {QStringLiteral("--no-wait")});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
                 QStringLiteral("zorvik-join: the data directory is in use by process ") +
                     QString::number(QCoreApplication::applicationPid()) + QStringLiteral(" (") +
                     QCoreApplication::applicationName() + QStringLiteral(") on ") + QSysInfo::machineHostName() +
                     QLatin1Char('\n'));
        QVERIFY(filesOf(dir, QStringLiteral("B-*")).empty());
        QVERIFY(!QFile::exists(QDir(dir).filePath(QStringLiteral("Zorvik.log"))));
        QDir::setCurrent(QDir::tempPath());
    }

    // Without it the run says once that it waits, and runs when the other has ended.
    void waitsForTheOtherRun()
    {
        const QString dir = dataDir();
        QDir::setCurrent(dir);
        auto other = std::make_unique<joining::DataLock>();
        QVERIFY(other->tryLock());
        QProcess process;
        start(process, dir, {});
        QByteArray err;
        QTRY_VERIFY((err += process.readAllStandardError()).endsWith('\n'));
        QVERIFY2(err.startsWith("zorvik-join: waiting for process " +
                                QByteArray::number(QCoreApplication::applicationPid())),
                 err.constData());
        QVERIFY(!process.waitForFinished(300));
        QVERIFY(filesOf(dir, QStringLiteral("*.html")).empty());
        other.reset();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(filesOf(dir, QStringLiteral("*.html")).size(), size_t(kDays));
        QDir::setCurrent(QDir::tempPath());
    }

    // Kills a run at kKillPoints moments spread over a whole run's length. Pages are
    // named by day and time, so a rerun replaces what the killed run finished.
    void killedRunsLoseNothing()
    {
        // The pieces and pages of an uninterrupted run.
        const QString reference = dataDir();
        QCOMPARE(run(reference, {QStringLiteral("--stage"), QStringLiteral("a")}), 0);
        const Files pieces = filesOf(reference, QStringLiteral("B-*"));
        // The kills are spread over the run's work, from the moment it takes the lock.
        qint64 workUs = 0;
        {
            const QString dir = dataDir();
            QProcess process;
            start(process, dir, {QStringLiteral("--stamp-names")});
            waitForWork(process, dir);
            QElapsedTimer timer;
            timer.start();
            QVERIFY(process.waitForFinished(60000));
            workUs = timer.nsecsElapsed() / 1000;
        }
        QCOMPARE(run(reference, {QStringLiteral("--stage"), QStringLiteral("b"), QStringLiteral("--stamp-names")}), 0);
        const Files pages = filesOf(reference, QStringLiteral("*.html"));
        QCOMPARE(pages.size(), size_t(kDays));

        int finished = 0, beforeFiles = 0, inA = 0, inB = 0, unfinished = 0;
        for (int k = 0; k < kKillPoints; ++k) {
            const QString dir = dataDir();
            QProcess process;
            start(process, dir, {QStringLiteral("--stamp-names")});
            waitForWork(process, dir);
            QThread::usleep(static_cast<unsigned long>(workUs * k / kKillPoints));
            if (process.state() == QProcess::Running)
                ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(60000));
            if (process.exitStatus() == QProcess::NormalExit)
                ++finished;

            // Every piece and page under its own name is whole.
            const Files leftPieces = filesOf(dir, QStringLiteral("B-*.txt"));
            for (const auto &[name, bytes] : leftPieces)
                QVERIFY2(pieces.count(name) && pieces.at(name) == bytes, qPrintable(name));
            const Files leftPages = filesOf(dir, QStringLiteral("*.html"));
            for (const auto &[name, bytes] : leftPages)
                QVERIFY2(pages.count(name) && pages.at(name) == bytes, qPrintable(name));
            const size_t leftUnfinished = filesOf(dir, QStringLiteral("*.unfinished")).size();
            unfinished += int(leftUnfinished);
            if (process.exitStatus() != QProcess::NormalExit) {
                const bool inStageB = !leftPages.empty() || !filesOf(dir, QStringLiteral("*.html.unfinished")).empty();
                inStageB ? ++inB : (leftPieces.empty() && leftUnfinished == 0 ? ++beforeFiles : ++inA);
            }

            // The rerun takes over the dead run's lock and reaches the same pages.
            QCOMPARE(run(dir, {QStringLiteral("--stamp-names")}), 0);
            QCOMPARE(filesOf(dir, QStringLiteral("*.html")), pages);
            QVERIFY(filesOf(dir, QStringLiteral("B-*")).empty());
            QVERIFY(filesOf(dir, QStringLiteral("*.unfinished")).empty());
            QVERIFY(!QFile::exists(QDir(dir).filePath(QLatin1String(joining::kLockFileName))));
            if (leftUnfinished > 0)
                QVERIFY(textfile::readAll(QDir(dir).filePath(QStringLiteral("Zorvik.log")))
                            .contains("=! Left unfinished by an interrupted run, removed: "));
            QDir(dir).removeRecursively();
        }
        qInfo("%d kill points over %lld ms of work (%d pieces, %zu pages): killed before any file %d, in stage A %d, "
              "in stage B %d; finished before the kill %d; %d unfinished files left, each cleared by the rerun; "
              "every file under its own name whole; nothing lost",
              kKillPoints, workUs / 1000, int(pieces.size()), pages.size(), beforeFiles, inA, inB, finished,
              unfinished);
    }

    // zorvik-join --mailbox killed at many points of an import and its joining: the
    // rerun (with the same mailbox, or with one more day of mail in it) finishes what
    // was interrupted and reaches the pages of runs that were never interrupted, and
    // no mail comes into two A files.
    void killedImportsLoseNothing_data()
    {
        QTest::addColumn<bool>("byStamp");
        QTest::newRow("pages by day") << false;
        QTest::newRow("pages by day and time") << true;
    }
    void killedImportsLoseNothing()
    {
        QFETCH(bool, byStamp);
        const QString mailDir = root_->filePath(QStringLiteral("mail"));
        QDir().mkpath(mailDir);
        const QString first = QDir(mailDir).filePath(QStringLiteral("first.mbox"));
        const QString more = QDir(mailDir).filePath(QStringLiteral("more.mbox"));
        textfile::replaceFile(first, mbox(1, kDays));
        textfile::replaceFile(more, mbox(1, kDays + 1));
        QStringList naming;
        if (byStamp)
            naming.append(QStringLiteral("--stamp-names"));
        const auto importing = [&](const QString &path) {
            return naming + QStringList{QStringLiteral("--mailbox"), path};
        };
        const auto freshDir = [&] {
            const QString dir = root_->filePath(QStringLiteral("import%1").arg(++dirs_));
            QDir().mkpath(dir);
            return dir;
        };

        // The pages of uninterrupted runs: the first mailbox, then the one with more.
        const QString reference = freshDir();
        qint64 workUs = 0;
        {
            QProcess process;
            start(process, reference, importing(first));
            waitForWork(process, reference);
            QElapsedTimer timer;
            timer.start();
            QVERIFY(process.waitForFinished(60000));
            workUs = timer.nsecsElapsed() / 1000;
            QCOMPARE(process.exitCode(), 0);
        }
        const Files pages = filesOf(reference, QStringLiteral("*.html"));
        QCOMPARE(pages.size(), size_t(kDays));
        QCOMPARE(run(reference, importing(more)), 0);
        const Files morePages = filesOf(reference, QStringLiteral("*.html"));
        QCOMPARE(morePages.size(), size_t(kDays + 1));
        const int mails = kDays * kMailsPerDay;

        int finished = 0, beforeAFile = 0, betweenAFileAndList = 0, afterImport = 0;
        for (int k = 0; k < kKillPoints; ++k) {
            const QString dir = freshDir();
            QProcess process;
            start(process, dir, importing(first));
            waitForWork(process, dir);
            QThread::usleep(static_cast<unsigned long>(workUs * k / kKillPoints));
            if (process.state() == QProcess::Running)
                ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(60000));
            if (process.exitStatus() == QProcess::NormalExit) {
                ++finished;
            } else {
                const bool aFile = !filesOf(dir, QStringLiteral("A-mail-*.txt")).empty();
                const bool listed = QFile::exists(QDir(dir).filePath(QStringLiteral("Zorvik_ImportedMails.txt")));
                !aFile ? ++beforeAFile : (listed ? ++afterImport : ++betweenAFileAndList);
            }
            for (const auto &[name, bytes] : filesOf(dir, QStringLiteral("*.html")))
                QVERIFY2(pages.count(name) && pages.at(name) == bytes, qPrintable(name));

            // The rerun, every other time with a day of new mail.
            const bool withNewMail = k % 2 == 1;
            QCOMPARE(run(dir, importing(withNewMail ? more : first)), 0);
            QCOMPARE(filesOf(dir, QStringLiteral("*.html")), withNewMail ? morePages : pages);
            QVERIFY(filesOf(dir, QStringLiteral("B-*")).empty());
            QVERIFY(filesOf(dir, QStringLiteral("*.unfinished")).empty());
            QVERIFY(filesOf(dir, QStringLiteral("Zorvik_Import*")).size() == 1); // the list alone
            QVERIFY(!QFile::exists(QDir(dir).filePath(QStringLiteral("Zorvik_JoinPending.txt"))));
            // Each mail in one A file and listed once.
            QByteArray imported;
            for (const auto &[name, bytes] : filesOf(dir, QStringLiteral("A-mail-*.txt")))
                imported += bytes;
            QCOMPARE(int(imported.count("\r\nDate: Mon, ")), withNewMail ? mails + kMailsPerDay : mails);
            // One entry a mail (its Message-ID, and its digest on a line of its own after a tab).
            int listed = 0;
            for (const QByteArray &line : textfile::splitLines(
                     textfile::readAll(QDir(dir).filePath(QStringLiteral("Zorvik_ImportedMails.txt")))))
                listed += line.isEmpty() || line.startsWith('\t') ? 0 : 1;
            QCOMPARE(listed, withNewMail ? mails + kMailsPerDay : mails);
            // A third run finds nothing to do.
            QCOMPARE(run(dir, importing(more)), 0);
            QCOMPARE(filesOf(dir, QStringLiteral("*.html")), morePages);
            QDir(dir).removeRecursively();
        }
        qInfo("%d kill points over %lld ms of import and joining (%d mails, %zu pages): killed before the A file %d, "
              "between the A file and the list of imported mails %d, after the import %d; finished before the kill "
              "%d; every rerun reached the pages of uninterrupted runs, no mail imported twice, nothing lost",
              kKillPoints, workUs / 1000, mails, pages.size(), beforeAFile, betweenAFileAndList, afterImport, finished);
    }

    // The same killed at each step that makes a file take its name (every rename: the
    // import's journal, the A file, the list of imported mails, the record of files to
    // join, each piece and each page), one run for each, with strace's fault
    // injection, so that no such moment is left to chance.
    void importKilledAtEveryRename()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace is not installed");
        // A container without the right to trace refuses it.
        if (QProcess::execute(QStringLiteral("strace"),
                              {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}) != 0)
            QSKIP("strace cannot trace here");
        const QString mailDir = root_->filePath(QStringLiteral("mail"));
        QDir().mkpath(mailDir);
        const QString path = QDir(mailDir).filePath(QStringLiteral("chat.mbox"));
        textfile::replaceFile(path, mbox(1, kDays));
        const QStringList importing{QStringLiteral("--mailbox"), path};
        const QString reference = root_->filePath(QStringLiteral("reference"));
        QDir().mkpath(reference);
        QCOMPARE(run(reference, importing), 0);
        const Files pages = filesOf(reference, QStringLiteral("*.html"));
        QCOMPARE(pages.size(), size_t(kDays));

        int renames = 0;
        for (int n = 1;; ++n) {
            const QString dir = root_->filePath(QStringLiteral("rename%1").arg(n));
            QDir().mkpath(dir);
            QProcess process;
            process.setWorkingDirectory(dir);
            process.start(QStringLiteral("strace"),
                          QStringList{QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                      QStringLiteral("trace=rename,renameat,renameat2"), QStringLiteral("-e"),
                                      QStringLiteral("inject=rename,renameat,renameat2:signal=KILL:when=%1").arg(n),
                                      QStringLiteral(ZORVIK_JOIN_EXE), QStringLiteral("--files"), files_} +
                              importing);
            QVERIFY(process.waitForFinished(60000));
            if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
                break; // the run has fewer renames than n
            // strace ends itself by the signal that killed the run.
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
            ++renames;
            QCOMPARE(run(dir, importing), 0);
            QCOMPARE(filesOf(dir, QStringLiteral("*.html")), pages);
            QByteArray imported;
            for (const auto &[name, bytes] : filesOf(dir, QStringLiteral("A-mail-*.txt")))
                imported += bytes;
            QVERIFY2(imported.count("\r\nDate: Mon, ") == kDays * kMailsPerDay, qPrintable(dir));
            QCOMPARE(filesOf(dir, QStringLiteral("Zorvik_*.txt")).size(), size_t(1)); // the list of imported mails
            QVERIFY(filesOf(dir, QStringLiteral("B-*")).empty());
            QDir(dir).removeRecursively();
            QVERIFY(n < 1000);
        }
        QVERIFY(renames > 3);
        qInfo("killed at each of the %d renames of an import and its joining: every rerun reached the same pages, "
              "no mail imported twice",
              renames);
    }
};

QTEST_GUILESS_MAIN(TestJoinFaults)
#include "tst_joinfaults.moc"
