// The settings file and the log when the file system fails them: the settings are
// neither applied nor overwritten where they cannot be read, a failed write throws
// the platform's error and leaves nothing behind, and a log that cannot be written
// never keeps a report from being shown.
#include "frame/Reports.h"
#include "frame/Settings.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

class TestFrameFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;

    QString path(const char *name) const { return dir->filePath(QLatin1String(name)); }
    QStringList entries() const
    {
        return QDir(dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static frame::FontSettings courier()
    {
        frame::FontSettings r;
        r.FontName = "Courier New";
        r.FontSize = 100000;
        r.FontCharset = 238;
        return r;
    }

private Q_SLOTS:
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir.reset(); }

    // The fixed-files directory is missing (its place taken by a file): nothing to
    // read, and writing at closing fails with the platform's error, creating nothing.
    void settingsInAMissingDirectory()
    {
        textfile::replaceFile(path("files"), "a file, not the directory");
        const QString ini = path("files/Zorvik.ini");
        QCOMPARE(frame::ReadSettingsFile(ini).state, frame::SettingsFile::State::Missing);
        try {
            frame::WriteSettingsFile(ini, courier());
            QFAIL("the settings were written");
        } catch (const textfile::FileFailure &failure) {
            QCOMPARE(failure.number, ENOTDIR);
        }
        QCOMPARE(entries(), QStringList{QStringLiteral("files")});
        QCOMPARE(textfile::readAll(path("files")), QByteArray("a file, not the directory"));
    }

    // A settings file that is a directory cannot be read: it is left alone.
    void settingsFileIsADirectory()
    {
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Zorvik.ini")));
        const frame::SettingsFile file = frame::ReadSettingsFile(path("Zorvik.ini"));
        QCOMPARE(file.state, frame::SettingsFile::State::Unreadable);
        QVERIFY(!file.writable());
    }

    // A full disk at closing: the write fails with the device's error.
    void settingsOnFullDisk()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        try {
            frame::WriteSettingsFile(QStringLiteral("/dev/full"), courier());
            QFAIL("the settings were written");
        } catch (const textfile::FileFailure &failure) {
            QCOMPARE(failure.number, ENOSPC);
            QCOMPARE(failure.description, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        }
    }

    // A log that cannot be written (a directory in its place, a full disk, a path
    // under a file): the report is shown all the same and nothing is created.
    void reportWithoutLog_data()
    {
        QTest::addColumn<QString>("log");
        QTest::newRow("directory") << QStringLiteral("Zorvik.log");
        QTest::newRow("under a file") << QStringLiteral("plain/Zorvik.log");
        QTest::newRow("full disk") << QStringLiteral("/dev/full");
    }
    void reportWithoutLog()
    {
        QFETCH(QString, log);
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Zorvik.log")));
        textfile::replaceFile(path("plain"), "kept");
        Module1 m;
        m.ProgramTitle = QStringLiteral("Zorvik");
        m.LogPath = log.startsWith(QLatin1Char('/')) ? log : dir->filePath(log);
        FakePlatform platform;
        frame::ReportError(m, platform, QStringLiteral("When writing file: "), QStringLiteral("page.html"),
                           textfile::FileFailure::fromErrno(ENOSPC));
        frame::ReportProblem(m, platform, QStringLiteral("first"), QStringLiteral("second"));
        QCOMPARE(platform.messages.size(), 2);
        QCOMPARE(platform.messages.at(0).text, QString::fromLocal8Bit(std::strerror(ENOSPC)) +
                                                   QStringLiteral(" (28)\r\nWhen writing file: \r\npage.html"));
        QCOMPARE(platform.messages.at(1).text, QStringLiteral("first\r\nsecond"));
        QCOMPARE(entries(), (QStringList{QStringLiteral("Zorvik.log"), QStringLiteral("plain")}));
        QVERIFY(QDir(path("Zorvik.log")).isEmpty());
        QCOMPARE(textfile::readAll(path("plain")), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestFrameFaults)
#include "tst_framefaults.moc"
