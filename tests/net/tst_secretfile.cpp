// The password file of a run without a desktop: its first line, and only when no one
// but its owner may read it.
#include "net/SecretFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

// Writes a file, or puts something else at its path, and checks what net::ReadSecretFile makes of
// it. Both tests are table-driven: Qt Test runs a slot once for each row of the _data slot of the
// same name, and each row works in a temporary directory of its own. Accepted files must give
// their first line back byte for byte with an empty problem. Refused ones must give no secret and
// a problem that starts with the path and contains the expected reason.
class TestSecretFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstLine_data();
    void firstLine();
    void refused_data();
    void refused();
};

void TestSecretFile::firstLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("secret");
    QTest::newRow("lf") << QByteArray("s3cret pass\nsecond\n") << QByteArray("s3cret pass");
    QTest::newRow("crlf") << QByteArray("s3cret\r\nsecond\r\n") << QByteArray("s3cret");
    // The end of the file ends the line too, and bytes outside ASCII come back as they were
    // written.
    QTest::newRow("no line end") << QByteArray("zażółć") << QByteArray("zażółć");
    QTest::newRow("blanks kept") << QByteArray(" a b \n") << QByteArray(" a b ");
}

void TestSecretFile::firstLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, secret);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pw"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Set outright, because the umask could otherwise leave the file readable by the group or
    // others, which is what refused() expects to be turned down.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const net::SecretReading reading = net::ReadSecretFile(path);
    QCOMPARE(reading.problem, QString());
    QCOMPARE(reading.secret, secret);
}

void TestSecretFile::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("group may read") << "group"
                                    << "group or others";
    QTest::newRow("others may read") << "others"
                                     << "group or others";
    QTest::newRow("missing") << "missing"
                             << "No such file";
    QTest::newRow("directory") << "directory"
                               << "not a regular file";
    QTest::newRow("empty") << "empty"
                           << "first line is empty";
#ifndef _WIN32
    // Opening a fifo for reading normally blocks until a writer comes, and none comes here, so
    // this row also shows that the reader does not hang.
    QTest::newRow("fifo") << "fifo"
                          << "not a regular file";
#endif
}

void TestSecretFile::refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pw"));
    const QByteArray secret("do-not-show-me");
    auto write = [&](const QByteArray &bytes, QFileDevice::Permissions perms) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY(file.setPermissions(perms));
    };
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (kind == QLatin1String("group"))
        write(secret + '\n', owner | QFileDevice::ReadGroup);
    else if (kind == QLatin1String("others"))
        write(secret + '\n', owner | QFileDevice::ReadOther);
    else if (kind == QLatin1String("directory"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pw")));
    else if (kind == QLatin1String("empty"))
        write("\nsecond\n", owner);
#ifndef _WIN32
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    const net::SecretReading reading = net::ReadSecretFile(path);
    QVERIFY(!reading.ok());
    QVERIFY2(reading.problem.contains(reason), qPrintable(reading.problem));
    QVERIFY(reading.problem.startsWith(path));
    // In the group and others rows the file really holds this text, so a message that quoted the
    // content would fail here.
    QVERIFY(!reading.problem.contains(QLatin1String(secret)));
    QVERIFY(reading.secret.isEmpty());
}

QTEST_GUILESS_MAIN(TestSecretFile)
#include "tst_secretfile.moc"
