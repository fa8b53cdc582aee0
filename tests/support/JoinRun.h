#pragma once
// zorvik-join run as a script or cron runs it, for the tests: a fixed-files folder and
// a data folder in a fresh temporary directory, and the program started in a folder
// with "--files" naming the fixed files.
#include "common/TextFile.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>

namespace jointool {

struct Run {
    int exitCode = -1; // also when it did not end normally, or not in time
    QByteArray out;
    QString err;
    QString outText() const { return QString::fromLocal8Bit(out); }
};

inline Run run(const QString &program, const QString &dir, const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    process.start(program, args);
    if (!process.waitForFinished(120000))
        return {};
    Run r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

class Folders {
public:
    Folders()
    {
        QDir(root_.path()).mkpath(QStringLiteral("files"));
        QDir(root_.path()).mkpath(QStringLiteral("data"));
    }
    QString root() const { return root_.path(); }
    QString files() const { return root_.filePath(QStringLiteral("files")); }
    QString data() const { return root_.filePath(QStringLiteral("data")); }
    QString inData(const QString &name) const { return QDir(data()).filePath(name); }

    // Copies the named files of fromDir into the fixed-files folder.
    void copyFixed(const QString &fromDir, std::initializer_list<const char *> names) const
    {
        for (const char *name : names)
            textfile::replaceFile(QDir(files()).filePath(QLatin1String(name)),
                                  textfile::readAll(QDir(fromDir).filePath(QLatin1String(name))));
    }

    // program with "--files" first, in dir (the data folder when empty).
    Run join(const QString &program, const QStringList &args, const QString &dir = QString(),
             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) const
    {
        return run(program, dir.isEmpty() ? data() : dir, QStringList{QStringLiteral("--files"), files()} + args, env);
    }

private:
    QTemporaryDir root_;
};

} // namespace jointool
