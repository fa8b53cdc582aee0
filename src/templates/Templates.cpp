#include "templates/Templates.h"

#include <QDir>
#include <QFileInfo>

namespace templates {

QStringList ListTHIds(const QString &dir, const QString &prefix)
{
    const QString suffix = QStringLiteral(".zvt");
    QDir d(dir);
    d.setFilter(QDir::Files | QDir::NoDotAndDotDot);
    QStringList ids;
    for (const QString &name : d.entryList()) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive) || !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        if (name.size() <= prefix.size() + suffix.size())
            continue;
        ids.append(name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()));
    }
    std::sort(ids.begin(), ids.end(), [&](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return ids;
}

void CreateTHList(Module1 &m)
{
    QStringList ids = ListTHIds(m.FilesDir, m.THPrefix);
    if (ids.isEmpty())
        ids.append(QStringLiteral("czat"));
    m.THIds = ids;
    m.THLast = static_cast<int>(ids.size()) - 1;
    m.THIndex = 0;
    SetTHPath(m);
}

void SetTHPath(Module1 &m)
{
    const QString id = (m.THIndex >= 0 && m.THIndex < m.THIds.size()) ? m.THIds.at(m.THIndex) : QString();
    m.THPath = m.FilesDir + m.THPrefix + id + QStringLiteral(".zvt");
}

int CopyTemplate(const Module1 &m, const QString &path, textfile::OutputFile &out)
{
    if (!textfile::exists(path))
        return 0;
    static const QByteArray placeholder("yyyy-mm-dd");
    textfile::LineReader reader(path);
    int count = 0;
    QByteArray line;
    while (reader.next(line)) {
        const qsizetype at = line.indexOf(placeholder);
        if (at >= 0) {
            const qsizetype n = std::min<qsizetype>(placeholder.size(), m.DateText.size());
            line.replace(at, n, m.DateText.left(n));
        }
        out.writeLine(line);
        ++count;
    }
    return count;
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
