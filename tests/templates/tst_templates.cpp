/*
 * Checks the template functions that need no window: building the list of header templates,
 * selecting one, copying a template into an output file and asking before a file is overwritten.
 * Each test writes its own small files into dir_, which init() empties first, and fills a local
 * Module1 with just the fields the call needs. CreateTHList fills the id list and selects index 0;
 * for another header a test sets THIndex and then calls SetTHPath.
 */
#include "support/FakePlatform.h"
#include "templates/Templates.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestTemplates : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    void write(const char *name, const QByteArray &bytes) const { textfile::replaceFile(path(name), bytes); }

private Q_SLOTS:
    void init()
    {
        QDir d(dir_.path());
        for (const QString &f : d.entryList(QDir::Files | QDir::Hidden))
            d.remove(f);
        // ConfirmNewFile is given the bare name czat.html, which resolves against the current
        // directory.
        QDir::setCurrent(dir_.path());
    }

    // The id is what stands between the prefix and ".zvt". An empty id, another prefix or another
    // extension is left out, so three of the six files remain. A sort by character code would put
    // "Wiosna" before "czat".
    void headerIdsSortedWithoutCase()
    {
        for (const char *n : {"Zorvik_TH-Wiosna.zvt", "Zorvik_TH-czat.zvt", "Zorvik_TH-klub.zvt", "Zorvik_TH-.zvt",
                              "Zorvik_TT.zvt", "Zorvik_TH-x.txt"})
            write(n, "");
        Module1 m;
        m.FilesDir = withTrailingSeparator(dir_.path());
        m.THPrefix = QStringLiteral("Zorvik_TH-");
        templates::CreateTHList(m);
        QCOMPARE(m.THIds, (QStringList{QStringLiteral("czat"), QStringLiteral("klub"), QStringLiteral("Wiosna")}));
        QCOMPARE(m.THLast, 2);
        QCOMPARE(m.THIndex, 0);
        QCOMPARE(m.THPath, path("Zorvik_TH-czat.zvt"));
    }

    void headerFileKeepsItsOwnName()
    {
        // Found without regard to letter case, so written in any case on disk.
        for (const char *n : {"zorvik_th-Lato.ZVT", "Zorvik_TH-czat.zvt"})
            write(n, "");
        Module1 m;
        m.FilesDir = withTrailingSeparator(dir_.path());
        m.THPrefix = QStringLiteral("Zorvik_TH-");
        templates::CreateTHList(m);
        QCOMPARE(m.THIds, (QStringList{QStringLiteral("czat"), QStringLiteral("Lato")}));
        m.THIndex = 1;
        templates::SetTHPath(m);
        // The path keeps the spelling found on disk; joining prefix, id and ".zvt" would give
        // "Zorvik_TH-Lato.zvt", which a case-sensitive file system does not find.
        QCOMPARE(m.THPath, path("zorvik_th-Lato.ZVT"));
        m.THIndex = 0;
        templates::SetTHPath(m);
        QCOMPARE(m.THPath, path("Zorvik_TH-czat.zvt"));
    }

    // The list is not left empty: the id czat stands in, and THPath then names a file that does
    // not exist.
    void noHeaderFileKeepsDefault()
    {
        Module1 m;
        m.FilesDir = withTrailingSeparator(dir_.path());
        m.THPrefix = QStringLiteral("Zorvik_TH-");
        templates::CreateTHList(m);
        QCOMPARE(m.THIds, QStringList{QStringLiteral("czat")});
        QCOMPARE(m.THLast, 0);
        QCOMPARE(m.THPath, path("Zorvik_TH-czat.zvt"));
    }

    void copyTemplate_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("lines");
        QTest::newRow("first placeholder only") << QByteArray("<h1>yyyy-mm-dd yyyy-mm-dd</h1>\r\n")
                                                << QByteArray("<h1>2005-01-03 yyyy-mm-dd</h1>\r\n") << 1;
        QTest::newRow("capitals are no placeholder") << QByteArray("YYYY-MM-DD") << QByteArray("YYYY-MM-DD\r\n") << 1;
        QTest::newRow("last line without end") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n") << 2;
        // CR ends the first line, but a lone LF does not end one: "b\n" is the second line, keeps
        // its LF and gets CRLF after it.
        QTest::newRow("lone cr ends a line") << QByteArray("a\rb\n") << QByteArray("a\r\nb\n\r\n") << 2;
        QTest::newRow("empty template") << QByteArray() << QByteArray() << 0;
    }
    // CopyTemplate returns the number of lines written, puts DateText in place of the first
    // lower-case placeholder and ends each line with CRLF.
    void copyTemplate()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        QFETCH(int, lines);
        write("t.zvt", content);
        Module1 m;
        m.DateText = "2005-01-03";
        {
            textfile::OutputFile out(path("out.html"), textfile::OutputFile::Truncate);
            QCOMPARE(templates::CopyTemplate(m, path("t.zvt"), out), lines);
            out.close();
        }
        QCOMPARE(textfile::readAll(path("out.html")), expected);
    }

    void missingTemplateWritesNothing()
    {
        Module1 m;
        textfile::OutputFile out(path("out.html"), textfile::OutputFile::Truncate);
        QCOMPARE(templates::CopyTemplate(m, path("none.zvt"), out), 0);
        out.close();
        QCOMPARE(QFileInfo(path("out.html")).size(), 0);
    }

    // The result is true when the user refuses, so false means go ahead. An empty name is first
    // replaced by czat.html, and no box is shown while that file does not exist.
    void confirmNewFile()
    {
        FakePlatform p;
        QString name;
        QVERIFY(!templates::ConfirmNewFile(p, name));
        QCOMPARE(name, QStringLiteral("czat.html"));
        QVERIFY(p.messages.isEmpty());

        write("czat.html", "x");
        p.answers.enqueue(Platform::Answer::No);
        // name still holds czat.html from the first call, and that file now exists, so the
        // question appears.
        QVERIFY(templates::ConfirmNewFile(p, name));
        QCOMPARE(p.lastText(), QStringLiteral("File: czat.html\nalready exists.\nOverwrite?"));
        QCOMPARE(p.messages.last().icon, Platform::Icon::Question);
        QCOMPARE(p.messages.last().buttons, Platform::Buttons::YesNo);
        p.answers.enqueue(Platform::Answer::Yes);
        QVERIFY(!templates::ConfirmNewFile(p, name));
    }
};

// No window is created here, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_templates.moc"
