// "Create &P" on a page the user has locked (no write permission at all): after
// the overwrite question the command reports the refusal, opens no window and the
// page keeps its text, whoever runs the program.
#include "common/TextFile.h"
#include "joining/CreateP.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

class TestManualFaults : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private Q_SLOTS:
    void lockedPageIsNotReplaced()
    {
        QDir::setCurrent(dir_.path());
        Module1 m;
        m.LogPath = QStringLiteral("Zorvik.log");
        m.DocPath = QStringLiteral("page.html");
        m.THPath = dir_.filePath(QStringLiteral("Zorvik_TH-czat.zvt"));
        m.TTPath = dir_.filePath(QStringLiteral("Zorvik_TT.zvt"));
        textfile::replaceFile(m.THPath, "<html>\r\n");
        textfile::replaceFile(m.DocPath, "kept\r\n");
        QVERIFY(QFile::setPermissions(m.DocPath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        FakePlatform platform;
        QStringList calls;
        CreateP(
            m, platform, nullptr, [&] { calls.append(QStringLiteral("load")); },
            [&] { calls.append(QStringLiteral("save")); });
        QFile::setPermissions(m.DocPath, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(platform.messages.size(), 2); // the overwrite question, then the report
        QCOMPARE(platform.messages[1].text, QString::fromLocal8Bit(std::strerror(EACCES)) +
                                                QStringLiteral(" (13)\r\nWhen creating P: \r\npage.html"));
        QVERIFY(platform.modalWindows.isEmpty());
        QVERIFY(calls.isEmpty());
        QCOMPARE(textfile::readAll(m.DocPath), QByteArray("kept\r\n"));
        QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("Zorvik.log"), QStringLiteral("Zorvik_TH-czat.zvt"),
                              QStringLiteral("page.html")}));
    }
};

QTEST_MAIN(TestManualFaults)
#include "tst_manualfaults.moc"
