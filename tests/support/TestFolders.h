#pragma once
// Small helpers for tests that work in a temporary directory and read golden folders.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace testfolders {

// Empties a directory (files, hidden files and subdirectories) and makes it current.
inline void emptyAndEnter(const QString &path)
{
    QDir d(path);
    for (const QString &f : d.entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot))
        QFileInfo(d.filePath(f)).isDir() ? QDir(d.filePath(f)).removeRecursively() : d.remove(f);
    QDir::setCurrent(path);
}

// One named test row ("folder" column) per subfolder of a golden data folder.
inline void addFolderRows(const QString &dataDir)
{
    QTest::addColumn<QString>("folder");
    const QDir data(dataDir);
    for (const QString &name : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QTest::newRow(qPrintable(name)) << data.filePath(name);
}

// Writes bytes to path; the test fails when it cannot.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The shipped examples as a user has them: the fixed files (*.zvt) in prog, the data
// folder's files (D/) in data.
inline void copyExamples(const QString &examplesDir, const QString &prog, const QString &data)
{
    QVERIFY(QDir().mkpath(data));
    const QDir examples(examplesDir);
    for (const QString &name : examples.entryList({QStringLiteral("*.zvt")}, QDir::Files))
        QVERIFY(QFile::copy(examples.filePath(name), QDir(prog).filePath(name)));
    for (const QString &name : QDir(examples.filePath(QStringLiteral("D"))).entryList(QDir::Files))
        QVERIFY(QFile::copy(examples.filePath(QStringLiteral("D/") + name), QDir(data).filePath(name)));
}

} // namespace testfolders
