/*
 * Finds the header templates in a directory, turns the selected one into a path, and copies
 * templates line by line into an output page with the date filled in. CreateTHList keeps ids and
 * file names at equal positions in two lists of Module1 and ends in SetTHPath, which reads both at
 * THIndex; code that changes THIndex must call SetTHPath again before using THPath. CopyTemplate
 * takes its lines from TemplateLines, reading through the file access of its own output.
 */
#include "templates/Templates.h"

#include <QDir>
#include <QFileInfo>

namespace templates {

QList<THFile> ListTHFiles(const QString &dir, const QString &prefix)
{
    const QString suffix = QStringLiteral(".zvt");
    QDir d(dir);
    d.setFilter(QDir::Files | QDir::NoDotAndDotDot);
    QList<THFile> files;
    for (const QString &name : d.entryList()) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive) || !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        if (name.size() <= prefix.size() + suffix.size())
            continue;
        // With a ten-character prefix, "zorvik_th-Lato.ZVT" has 18 characters, so the id is the 18
        // - 10 - 4 = 4 characters from position 10: "Lato".
        files.append({name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()), name});
    }
    std::sort(files.begin(), files.end(), [](const THFile &a, const THFile &b) {
        const int c = a.id.compare(b.id, Qt::CaseInsensitive);
        // Ids that differ only in letter case compare as equal; the file name then settles their
        // order.
        return c != 0 ? c < 0 : a.fileName < b.fileName;
    });
    return files;
}

void CreateTHList(Module1 &m)
{
    m.THIds.clear();
    m.THFiles.clear();
    for (const THFile &file : ListTHFiles(m.FilesDir, m.THPrefix)) {
        m.THIds.append(file.id);
        m.THFiles.append(file.fileName);
    }
    // THFiles stays empty here, so SetTHPath builds the path from the default id, and THLast
    // becomes 0.
    if (m.THIds.isEmpty())
        m.THIds.append(QStringLiteral("czat"));
    m.THLast = static_cast<int>(m.THIds.size()) - 1;
    m.THIndex = 0;
    SetTHPath(m);
}

void SetTHPath(Module1 &m)
{
    // The file found is the entry: on a file system that tells letter case apart,
    // a name rebuilt from the id would miss "zorvik_th-Lato.ZVT".
    const QString file = m.THFiles.value(m.THIndex);
    if (!file.isEmpty()) {
        m.THPath = m.FilesDir + file;
        return;
    }
    const QString id = m.THIds.value(m.THIndex);
    m.THPath = m.FilesDir + m.THPrefix + id + QStringLiteral(".zvt");
}

QList<QByteArray> TemplateLines(const QString &path, const QByteArray &dateText)
{
    return TemplateLines(textfile::disk(), path, dateText);
}

QList<QByteArray> TemplateLines(const textfile::Files &files, const QString &path, const QByteArray &dateText)
{
    if (!files.exists(path))
        return {};
    static const QByteArray placeholder("yyyy-mm-dd");
    textfile::LineReader reader(files, path);
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.next(line)) {
        const qsizetype at = line.indexOf(placeholder);
        if (at >= 0) {
            // The line keeps its length: a six-character date leaves the last four characters,
            // "m-dd", standing, and a longer one is cut to ten.
            const qsizetype n = std::min<qsizetype>(placeholder.size(), dateText.size());
            line.replace(at, n, dateText.left(n));
        }
        lines.append(line);
    }
    return lines;
}

int CopyTemplate(const Module1 &m, const QString &path, textfile::OutputFile &out)
{
    const QList<QByteArray> lines = TemplateLines(out.files(), path, m.DateText);
    for (const QByteArray &line : lines)
        out.writeLine(line);
    return static_cast<int>(lines.size());
}

bool ConfirmNewFile(Platform &platform, QString &name)
{
    if (name.isEmpty())
        name = QStringLiteral("czat.html");
    if (!QFileInfo::exists(name))
        return false;
    const QString text = QStringLiteral("File: ") + name + QStringLiteral("\nalready exists.\nOverwrite?");
    return platform.messageBox(text, Platform::Icon::Question, Platform::Buttons::YesNo) == Platform::Answer::No;
}

} // namespace templates
