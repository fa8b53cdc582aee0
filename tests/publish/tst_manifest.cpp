// The formats of publishing: the manifest Zorvik_Published.txt, the window's
// settings file Zorvik_Publish.txt and the address.
#include "publish/Address.h"
#include "publish/Manifest.h"
#include "publish/PublishSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace publish;

namespace {

Published file(qint64 size, char digit, qint64 modified)
{
    return Published{size, QByteArray(64, digit), modified};
}

} // namespace

class TestManifest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip()
    {
        Manifest m;
        m.set(QStringLiteral("sftp://u@h/www/"), QStringLiteral("czat-2005-01-03.html"), file(1204, 'a', 17));
        m.set(QStringLiteral("sftp://u@h/www/"), QStringLiteral("index.html"), file(5, 'b', 18));
        m.set(QStringLiteral("ftps://w@x:2121/p/"), QStringLiteral("zażółć.html"), file(0, 'c', 0));
        const QByteArray bytes = m.toBytes();
        QCOMPARE(Manifest::fromBytes(bytes), m);
        QCOMPARE(Manifest::fromBytes(bytes).toBytes(), bytes);
        // Windows-1250 bytes, tab separated, CR LF, one line per file, sorted by address then name.
        QCOMPARE(bytes, QByteArray("ftps://w@x:2121/p/\tza\xbf\xf3\xb3\xe6.html\t0\t" + QByteArray(64, 'c') +
                                   "\t0\r\n"
                                   "sftp://u@h/www/\tczat-2005-01-03.html\t1204\t" +
                                   QByteArray(64, 'a') +
                                   "\t17\r\n"
                                   "sftp://u@h/www/\tindex.html\t5\t" +
                                   QByteArray(64, 'b') + "\t18\r\n"));
    }

    // Appended lines: the later one wins; a cut-off or odd line names no file.
    void appendedAndDamagedLines_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("files");
        const QByteArray good = Manifest::line(QStringLiteral("a"), QStringLiteral("p.html"), file(9, 'd', 1));
        QTest::newRow("cut off in the hash") << good.left(good.size() - 30) << 1;
        QTest::newRow("cut off before the time") << good.left(good.indexOf('\t', good.indexOf('d'))) << 1;
        QTest::newRow("upper-case hash") << good.toUpper() << 1;
        QTest::newRow("size not a number") << QByteArray("a\tp.html\tx9\t" + QByteArray(64, 'd') + "\t1\r\n") << 1;
        QTest::newRow("extra field") << QByteArray(good.chopped(2) + "\t5\r\n") << 1;
        QTest::newRow("whole line") << good << 2;
    }
    void appendedAndDamagedLines()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, files);
        const QByteArray first = Manifest::line(QStringLiteral("a"), QStringLiteral("o.html"), file(3, 'e', 2));
        const Manifest m = Manifest::fromBytes(first + tail);
        QCOMPARE(m.filesOf(QStringLiteral("a")).size(), files);
        QCOMPARE(m.filesOf(QStringLiteral("a")).value(QStringLiteral("o.html")), file(3, 'e', 2));
    }

    void laterLineWins()
    {
        QTemporaryDir dir;
        AppendToManifest(dir.path(), QStringLiteral("a"), QStringLiteral("p.html"), file(1, '1', 1));
        AppendToManifest(dir.path(), QStringLiteral("b"), QStringLiteral("p.html"), file(2, '2', 2));
        AppendToManifest(dir.path(), QStringLiteral("a"), QStringLiteral("p.html"), file(3, '3', 3));
        const Manifest m = ReadManifest(dir.path());
        QCOMPARE(m.filesOf(QStringLiteral("a")).value(QStringLiteral("p.html")), file(3, '3', 3));
        QCOMPARE(m.filesOf(QStringLiteral("b")).value(QStringLiteral("p.html")), file(2, '2', 2));
        WriteManifest(dir.path(), m);
        QFile written(dir.filePath(QString::fromLatin1(kManifestName)));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().count('\n'), 2);
    }

    void missingManifestIsEmpty()
    {
        QTemporaryDir dir;
        QCOMPARE(ReadManifest(dir.path()), Manifest());
    }

    void settingsRoundTrip()
    {
        PublishSettings s;
        s.address = QStringLiteral("sftp://ola@example.org/~/public_html/");
        s.identity = QStringLiteral("/home/ola/.ssh/id_ed25519");
        s.knownHosts = QStringLiteral("/home/ola/.ssh/known_hosts");
        s.caFile = QStringLiteral("/etc/ssl/łódź.pem");
        s.afterJoin = true;
        QCOMPARE(PublishSettings::fromBytes(s.toBytes()), s);
        QTemporaryDir dir;
        const QString filesDir = dir.path() + QLatin1Char('/');
        QCOMPARE(ReadPublishSettings(filesDir), PublishSettings());
        WritePublishSettings(filesDir, s);
        QCOMPARE(ReadPublishSettings(filesDir), s);
        QVERIFY(s.toBytes().contains("AfterJoin=1\r\n"));
        // A password line someone wrote by hand is not taken, and never written back.
        const PublishSettings read = PublishSettings::fromBytes("Address=ftp://a@b/\r\nPassword=secret\r\nbroken\r\n");
        QCOMPARE(read.address, QStringLiteral("ftp://a@b/"));
        QVERIFY(!read.toBytes().contains("secret"));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical"); // empty: refused
        QTest::addColumn<QByteArray>("curlUrl");
        QTest::addColumn<QString>("commandPath");
        QTest::newRow("sftp absolute") << "sftp://ola@Example.org/var/www/"
                                       << "sftp://ola@example.org/var/www/"
                                       << QByteArray("sftp://example.org/var/www/a%20b.html") << "/var/www/a b.html";
        QTest::newRow("sftp home, port, no final slash")
            << "sftp://ola@example.org:2222/~/public_html"
            << "sftp://ola@example.org:2222/~/public_html/"
            << QByteArray("sftp://example.org:2222/~/public_html/a%20b.html") << "/~/public_html/a b.html";
        QTest::newRow("ftps is ftp with TLS to libcurl")
            << "ftps://u@h/htdocs/"
            << "ftps://u@h/htdocs/" << QByteArray("ftp://h/htdocs/a%20b.html") << "htdocs/a b.html";
        QTest::newRow("ftp, top folder") << "ftp://u@h"
                                         << "ftp://u@h/" << QByteArray("ftp://h/a%20b.html") << "a b.html";
        QTest::newRow("password") << "sftp://u:secret@h/"
                                  << "" << QByteArray() << "";
        QTest::newRow("empty password") << "ftp://u:@h/"
                                        << "" << QByteArray() << "";
        QTest::newRow("no user") << "sftp://h/x/"
                                 << "" << QByteArray() << "";
        QTest::newRow("http") << "http://u@h/"
                              << "" << QByteArray() << "";
        QTest::newRow("query") << "ftp://u@h/x?y"
                               << "" << QByteArray() << "";
        QTest::newRow("empty") << ""
                               << "" << QByteArray() << "";
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        QFETCH(QByteArray, curlUrl);
        QFETCH(QString, commandPath);
        const AddressReading r = ParseAddress(text);
        if (canonical.isEmpty()) {
            QVERIFY(!r.ok());
            QVERIFY(!r.problem.contains(QStringLiteral("secret")));
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.problem));
        QCOMPARE(r.address.text(), canonical);
        QCOMPARE(r.address.curlUrl(QStringLiteral("a b.html")), curlUrl);
        QCOMPARE(r.address.commandPath(QStringLiteral("a b.html")), commandPath);
        QCOMPARE(ParseAddress(r.address.text()).address.text(), canonical);
    }
};

QTEST_GUILESS_MAIN(TestManifest)
#include "tst_manifest.moc"
