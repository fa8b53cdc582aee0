#include "publish/Choice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace publish {

namespace {

const QString kIndexName = QStringLiteral("index.html");

} // namespace

bool IsPublishedName(const QString &name)
{
    return name.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) && name.size() > 5;
}

QByteArray Sha256OfFile(const QString &path, QString &problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        problem = file.errorString();
        return QByteArray();
    }
    return hash.result().toHex();
}

Choice ChooseUploads(const QString &dataDir, const PublishedFiles &published)
{
    Choice choice;
    const QDir dir(dataDir);
    // Hidden files are the user's own business; links are not followed off the folder.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        if (!IsPublishedName(name) || !info.isFile())
            continue;
        ++choice.pages;
        LocalFile local;
        local.name = name;
        local.state.size = info.size();
        local.state.modified = info.lastModified().toMSecsSinceEpoch();
        const auto last = published.constFind(name);
        if (last != published.cend() && last->size == local.state.size && last->modified == local.state.modified)
            continue;
        QString problem;
        local.state.sha256 = Sha256OfFile(info.filePath(), problem);
        if (local.state.sha256.isEmpty()) {
            choice.problems.append(name + QStringLiteral(": ") + problem);
            continue;
        }
        if (last != published.cend() && last->size == local.state.size && last->sha256 == local.state.sha256) {
            choice.touched.append(local);
            continue;
        }
        choice.uploads.append(local);
    }
    // index.html links the pages: it goes up once they are all there.
    std::stable_partition(choice.uploads.begin(), choice.uploads.end(),
                          [](const LocalFile &f) { return f.name.compare(kIndexName, Qt::CaseInsensitive) != 0; });
    return choice;
}

} // namespace publish
