// The choice of files to publish: the .html files at the top of the data directory
// that are new or changed since their last upload to the address.
#include "publish/Choice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace publish;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList names(const QList<LocalFile> &files)
{
    QStringList list;
    for (const LocalFile &f : files)
        list.append(f.name);
    return list;
}

} // namespace

class TestPublishChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyTopLevelHtmlFiles()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        for (const char *name :
             {"index.html", "czat-2005-01-03.html", "czat-2005-01-03_1.html", "search.html", "A-1.txt",
              "B-2005-01-03_20_15_07.txt", "Zorvik.log", "page.htm", "html", "Zorvik_Published.txt", "a.html.bak"})
            writeFile(d.filePath(QString::fromLatin1(name)), name);
        d.mkdir(QStringLiteral("sub"));
        writeFile(d.filePath(QStringLiteral("sub/inner.html")), "x");
        d.mkdir(QStringLiteral("folder.html"));
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), d.filePath(QStringLiteral("link.html"))));
        const Choice choice = ChooseUploads(dir.path(), PublishedFiles());
        QCOMPARE(names(choice.uploads),
                 QStringList({QStringLiteral("czat-2005-01-03.html"), QStringLiteral("czat-2005-01-03_1.html"),
                              QStringLiteral("search.html"), QStringLiteral("index.html")}));
        QCOMPARE(choice.pages, 4);
        QCOMPARE(choice.uploads.constFirst().state.size, qint64(20));
        QCOMPARE(choice.uploads.constFirst().state.sha256,
                 QCryptographicHash::hash("czat-2005-01-03.html", QCryptographicHash::Sha256).toHex());
    }

    void onlyNewAndChanged()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        writeFile(d.filePath(QStringLiteral("same.html")), "same");
        writeFile(d.filePath(QStringLiteral("touched.html")), "touched");
        writeFile(d.filePath(QStringLiteral("changed.html")), "changed now");
        writeFile(d.filePath(QStringLiteral("samesize.html")), "BBBB");
        writeFile(d.filePath(QStringLiteral("new.html")), "new");
        PublishedFiles published;
        const Choice all = ChooseUploads(dir.path(), published);
        for (const LocalFile &f : all.uploads)
            published.insert(f.name, f.state);
        published[QStringLiteral("touched.html")].modified -= 5000;
        published[QStringLiteral("changed.html")].size = 7;
        // Same size and time, other bytes: taken as unchanged without reading (the time says so).
        published[QStringLiteral("samesize.html")].sha256 = QByteArray(64, '0');
        published[QStringLiteral("samesize.html")].modified -= 1;
        published.remove(QStringLiteral("new.html"));
        const Choice choice = ChooseUploads(dir.path(), published);
        QCOMPARE(names(choice.uploads), QStringList({QStringLiteral("changed.html"), QStringLiteral("new.html"),
                                                     QStringLiteral("samesize.html")}));
        QCOMPARE(names(choice.touched), QStringList({QStringLiteral("touched.html")}));
        QCOMPARE(choice.pages, 5);
    }

    void unreadablePageIsNamed()
    {
        if (QFileInfo(QStringLiteral("/root")).isWritable() && ::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("locked.html"));
        writeFile(path, "x");
        QFile::setPermissions(path, QFileDevice::Permissions());
        const Choice choice = ChooseUploads(dir.path(), PublishedFiles());
        QCOMPARE(choice.uploads.size(), 0);
        QCOMPARE(choice.problems.size(), 1);
        QVERIFY(choice.problems.constFirst().startsWith(QStringLiteral("locked.html: ")));
    }
};

QTEST_GUILESS_MAIN(TestPublishChoice)
#include "tst_publishchoice.moc"
