#pragma once
// A fresh main window per test: a program directory "prog" (the fixed-files
// directory, holding the settings and templates) and a data directory "data" in a
// temporary directory, the window started on a page of the data directory.
#include "common/TextFile.h"
#include "editor/frmMain.h"
#include "frame/ClickableLabel.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#define S(text) QStringLiteral(text)

struct MainWindowFixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Module1> m;
    std::unique_ptr<frmMain> w;
    QString progDir;
    QString dataDir;

    void setUp()
    {
        tearDown();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        progDir = QDir::toNativeSeparators(dir->filePath(S("prog")));
        dataDir = QDir::toNativeSeparators(dir->filePath(S("data")));
        QVERIFY(QDir().mkpath(progDir));
        QVERIFY(QDir().mkpath(dataDir));
        platform = std::make_unique<FakePlatform>();
    }

    void tearDown()
    {
        w.reset();
        m.reset();
        platform.reset();
        if (dir)
            QDir::setCurrent(QDir::tempPath()); // leave the directory before it goes
        dir.reset();
    }

    QString dataFile(const QString &name) const { return dataDir + QDir::separator() + name; }
    QString progFile(const QString &name) const { return progDir + QDir::separator() + name; }
    QString iniPath() const { return progFile(S("Zorvik.ini")); }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // Lines "line 1" to "line n", each ended by CR LF.
    static QByteArray numberedLines(int n)
    {
        QByteArray bytes;
        for (int i = 1; i <= n; ++i)
            bytes += "line " + QByteArray::number(i) + "\r\n";
        return bytes;
    }

    // A new window (a new run of the program) started with the argument.
    void startWith(const QString &argument)
    {
        w.reset();
        m = std::make_unique<Module1>();
        w = std::make_unique<frmMain>(*m, *platform, progDir);
        w->Form_Load(argument);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    void startOn(const QString &page) { startWith(dataFile(page)); }

    QPlainTextEdit *box() const { return w->txtA[w->CST]; }
    QString boxText() const
    {
        QString t = box()->document()->toRawText();
        t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return t;
    }
    bool showsChanged() const { return w->imgA->icon().cacheKey() == w->imgCh.cacheKey(); }
    bool showsSaved() const { return w->imgA->icon().cacheKey() == w->imgOK.cacheKey(); }

    void clickPortion(int index) const
    {
        QListWidget *list = w->lstA;
        QVERIFY(index < list->count());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
        QCOMPARE(list->currentRow(), index);
    }

    QStringList portionEntries() const
    {
        QStringList entries;
        for (int i = 0; i < w->lstA->count(); ++i)
            entries.append(w->lstA->item(i)->text());
        return entries;
    }

    // Puts the caret of the box in use at a position.
    void placeCaret(int position, int selectionEnd = -1) const
    {
        QTextCursor c = box()->textCursor();
        c.setPosition(position);
        if (selectionEnd >= 0)
            c.setPosition(selectionEnd, QTextCursor::KeepAnchor);
        box()->setTextCursor(c);
    }
};
