#pragma once
// Small helpers for tests that work in a temporary directory and read golden folders.
#include <QDir>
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

} // namespace testfolders
