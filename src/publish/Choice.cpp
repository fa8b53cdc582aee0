#include "publish/Choice.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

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

#ifdef Q_OS_UNIX
// The name's bytes end in ".html" in any case (the same bytes in UTF-8 and Latin-1),
// so the other files of the folder are passed over without a conversion or a stat.
bool hasHtmlEnding(const char *name)
{
    const size_t length = std::strlen(name);
    if (length <= 5)
        return false;
    const char *end = name + length - 5;
    return end[0] == '.' && (end[1] | 0x20) == 'h' && (end[2] | 0x20) == 't' && (end[3] | 0x20) == 'm' &&
           (end[4] | 0x20) == 'l';
}
#endif

// The regular files of dir whose names end in .html, with their size and time, in
// the order the folder lists them. Links are not followed off the folder; hidden
// files are the user's own.
QList<Entry> PublishableFiles(const QString &dataDir)
{
    QList<Entry> entries;
#ifdef Q_OS_UNIX
    // One directory read and one stat per page, relative to the open folder: the
    // stats are most of the cost (a page's size and time are what tells that it was
    // changed in place, as the joining's appending does), so nothing else is asked
    // of the system; QFileInfo would add a stat of its own and local-time conversions.
    DIR *dir = ::opendir(QFile::encodeName(dataDir).constData());
    if (!dir)
        return entries;
    const int fd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.' || !hasHtmlEnding(e->d_name))
            continue;
#ifdef _DIRENT_HAVE_D_TYPE
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN)
            continue;
#endif
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        entries.append({QFile::decodeName(e->d_name), static_cast<qint64>(st.st_size),
                        static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
    }
    ::closedir(dir);
#else
    const QFileInfoList infos = QDir(dataDir).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &info : infos) {
        if (IsPublishedName(info.fileName()) && info.isFile())
            entries.append({info.fileName(), info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
#endif
    return entries;
}

bool byName(const LocalFile &a, const LocalFile &b)
{
    return a.name < b.name;
}

} // namespace

Choice ChooseUploads(const QString &dataDir, const PublishedFiles &published, qint64 now)
{
    Choice choice;
    const QDir dir(dataDir);
    for (const Entry &entry : PublishableFiles(dataDir)) {
        ++choice.pages;
        const auto last = published.constFind(entry.name);
        if (last != published.cend() && last->size == entry.size && last->modified == entry.modified &&
            last->modified != kModifiedUnknown)
            continue;
        LocalFile local;
        local.name = entry.name;
        local.state.size = entry.size;
        // A time this close to the present may yet be shared by a later change of
        // the same size (timestamps are coarse): such a file is read again next time.
        local.state.modified = entry.modified > now - kSettledMs ? kModifiedUnknown : entry.modified;
        QString problem;
        local.state.sha256 = Sha256OfFile(dir.filePath(entry.name), problem);
        if (local.state.sha256.isEmpty()) {
            choice.problems.append(entry.name + QStringLiteral(": ") + problem);
            continue;
        }
        if (last != published.cend() && last->size == local.state.size && last->sha256 == local.state.sha256) {
            if (last->modified != local.state.modified)
                choice.touched.append(local);
            continue;
        }
        choice.uploads.append(local);
    }
    // Only the few chosen are put in order, not every page.
    std::sort(choice.uploads.begin(), choice.uploads.end(), byName);
    std::sort(choice.touched.begin(), choice.touched.end(), byName);
    std::sort(choice.problems.begin(), choice.problems.end());
    // index.html links the pages: it goes up once they are all there.
    std::stable_partition(choice.uploads.begin(), choice.uploads.end(),
                          [](const LocalFile &f) { return f.name.compare(kIndexName, Qt::CaseInsensitive) != 0; });
    return choice;
}

Choice ChooseUploads(const QString &dataDir, const PublishedFiles &published)
{
    return ChooseUploads(dataDir, published, QDateTime::currentMSecsSinceEpoch());
}

} // namespace publish
