#include "publish/Choice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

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

namespace {

struct Entry {
    QString name;
    qint64 size = 0;
    qint64 modified = 0; // ms since 1970 UTC
};

// The regular files of dir whose names end in .html, with their size and time, in
// name order. Links are not followed off the folder; hidden files are the user's own.
QList<Entry> PublishableFiles(const QString &dataDir)
{
    QList<Entry> entries;
#ifdef Q_OS_UNIX
    // One directory read and one stat per page, relative to the open folder: with
    // thousands of pages QFileInfo's stats and local-time conversions cost more than
    // the day's join.
    DIR *dir = ::opendir(QFile::encodeName(dataDir).constData());
    if (!dir)
        return entries;
    const int fd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const QString name = QFile::decodeName(e->d_name);
        if (!IsPublishedName(name))
            continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        entries.append({name, static_cast<qint64>(st.st_size),
                        static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
#else
    const QFileInfoList infos = QDir(dataDir).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &info : infos) {
        if (IsPublishedName(info.fileName()) && info.isFile())
            entries.append({info.fileName(), info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
#endif
    return entries;
}

} // namespace

Choice ChooseUploads(const QString &dataDir, const PublishedFiles &published)
{
    Choice choice;
    const QDir dir(dataDir);
    for (const Entry &entry : PublishableFiles(dataDir)) {
        const QString &name = entry.name;
        ++choice.pages;
        LocalFile local;
        local.name = name;
        local.state.size = entry.size;
        local.state.modified = entry.modified;
        const auto last = published.constFind(name);
        if (last != published.cend() && last->size == local.state.size && last->modified == local.state.modified)
            continue;
        QString problem;
        local.state.sha256 = Sha256OfFile(dir.filePath(name), problem);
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
