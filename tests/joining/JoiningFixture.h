/*
 * Gives a joining test its own pair of directories and a Module1 filled with paths into them. A
 * test calls setUp first and tearDown last; in between, the process's current directory is the
 * data directory, so the helpers for data files take bare names, while those for templates go
 * through filesDir. The current directory belongs to the whole process, so two fixtures cannot be
 * in use at once.
 */
#pragma once
// A fresh fixed-files directory and data directory (made current) for each test,
// with the shared state pointing at them as start-up would set it.
#include "common/Module1.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "support/FakePlatform.h"
#include "templates/Templates.h"

#include <QDir>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

struct JoiningFixture {
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<FakePlatform> platform;
    Module1 m;
    QString filesDir;
    QString dataDir;

    void setUp()
    {
        // Leaves the old data directory first, because assigning root below deletes the previous
        // temporary directory, and some platforms refuse to remove a current one.
        QDir::setCurrent(QDir::tempPath());
        root = std::make_unique<QTemporaryDir>();
        platform = std::make_unique<FakePlatform>();
        QDir(root->path()).mkpath(QStringLiteral("files"));
        QDir(root->path()).mkpath(QStringLiteral("data"));
        // The trailing separator lets the paths below be built by plain joining of strings.
        filesDir = withTrailingSeparator(root->filePath(QStringLiteral("files")));
        dataDir = root->filePath(QStringLiteral("data"));
        QDir::setCurrent(dataDir);
        // A new Module1 keeps settings changed by an earlier test from leaking into this one.
        m = Module1();
        m.ProgramTitle = QStringLiteral("Zorvik " ZORVIK_VERSION);
        m.LogPath = QStringLiteral("Zorvik.log");
        m.FilesDir = filesDir;
        m.THPrefix = QStringLiteral("Zorvik_TH-");
        m.MHPath = filesDir + QStringLiteral("Zorvik_MH.zvt");
        m.TTPath = filesDir + QStringLiteral("Zorvik_TT.zvt");
        // Comes last because it gets its settings through m.
        templates::CreateTHList(m);
    }

    void tearDown()
    {
        QDir::setCurrent(QDir::tempPath());
        root.reset();
    }

    static QByteArray fixture(const QString &relative)
    {
        return textfile::readAll(QStringLiteral(ZORVIK_TEST_DATA "/") + relative);
    }
    void copyFixture(const QString &relative, const QString &toDir) const
    {
        // Takes the part after the last slash: "worked-b/Zorvik_TT.zvt" is stored as
        // "Zorvik_TT.zvt".
        const QString name = relative.section(QLatin1Char('/'), -1);
        textfile::replaceFile(QDir(toDir).filePath(name), fixture(relative));
    }
    // The worked example's page header and trailer as the templates in use.
    void useWorkedTemplates()
    {
        copyFixture(QStringLiteral("worked-b/Zorvik_TH-czat.zvt"), filesDir);
        copyFixture(QStringLiteral("worked-b/Zorvik_TT.zvt"), filesDir);
        // The list made in setUp dates from an empty files directory, so it is made again after
        // the copying.
        templates::CreateTHList(m);
        m.THPath = filesDir + QStringLiteral("Zorvik_TH-czat.zvt");
    }
    static void writeData(const QString &name, const QByteArray &bytes) { textfile::replaceFile(name, bytes); }
    void writeFixed(const QString &name, const QByteArray &bytes) const
    {
        textfile::replaceFile(filesDir + name, bytes);
    }
    static QByteArray readData(const QString &name) { return textfile::readAll(name); }
    static QStringList dataFiles(const QString &pattern)
    {
        return QDir::current().entryList({pattern}, QDir::Files, QDir::Name);
    }
    // The log entry a stage writes: the stamp line, the text, CR LF.
    QByteArray logEntry(const QByteArray &text) { return frame::LogStampLine(m, *platform) + "\r\n" + text + "\r\n"; }
};

// Lines, each followed by CR LF.
inline QByteArray crlfLines(std::initializer_list<const char *> lines)
{
    QByteArray out;
    for (const char *line : lines)
        out += QByteArray(line) + "\r\n";
    return out;
}
