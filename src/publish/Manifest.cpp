#include "publish/Manifest.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace publish {

namespace {

bool isHexDigest(QByteArrayView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isNumber(QByteArrayView text)
{
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QString pathIn(const QString &dataDir)
{
    return QDir(dataDir).filePath(QString::fromLatin1(kManifestName));
}

} // namespace

Manifest Manifest::fromBytes(const QByteArray &bytes)
{
    Manifest manifest;
    // Every line of an address repeats it: decoded once.
    QByteArray addressBytes;
    QString address;
    for (const QByteArrayView line : textfile::splitLineViews(bytes)) {
        const QList<QByteArrayView> fields = [&] {
            QList<QByteArrayView> parts;
            qsizetype from = 0;
            for (;;) {
                const qsizetype tab = line.indexOf('\t', from);
                parts.append(tab < 0 ? line.sliced(from) : line.sliced(from, tab - from));
                if (tab < 0)
                    return parts;
                from = tab + 1;
            }
        }();
        if (fields.size() != 5 || fields[0].isEmpty() || fields[1].isEmpty() || !isNumber(fields[2]) ||
            !isHexDigest(fields[3]) || !isNumber(fields[4]))
            continue;
        Published file;
        file.size = fields[2].toLongLong();
        file.sha256 = fields[3].toByteArray();
        file.modified = fields[4].toLongLong();
        if (addressBytes.isNull() || fields[0] != addressBytes) {
            addressBytes = fields[0].toByteArray();
            address = cp1250::toUnicode(addressBytes);
        }
        manifest.set(address, cp1250::toUnicode(fields[1].toByteArray()), file);
    }
    return manifest;
}

QByteArray Manifest::line(const QString &address, const QString &name, const Published &file)
{
    return cp1250::fromUnicode(address) + '\t' + cp1250::fromUnicode(name) + '\t' + QByteArray::number(file.size) +
           '\t' + file.sha256 + '\t' + QByteArray::number(file.modified) + textfile::CRLF;
}

QByteArray Manifest::toBytes() const
{
    QByteArray bytes;
    for (auto a = addresses_.cbegin(); a != addresses_.cend(); ++a) {
        QStringList names = a.value().keys();
        std::sort(names.begin(), names.end());
        for (const QString &name : names)
            bytes += line(a.key(), name, a.value().value(name));
    }
    return bytes;
}

void Manifest::set(const QString &address, const QString &name, const Published &file)
{
    addresses_[address].insert(name, file);
}

Manifest ReadManifest(const QString &dataDir)
{
    const QString path = pathIn(dataDir);
    if (!QFileInfo::exists(path))
        return Manifest();
    return Manifest::fromBytes(textfile::readAll(path));
}

void WriteManifest(const QString &dataDir, const Manifest &manifest)
{
    textfile::replaceFile(pathIn(dataDir), manifest.toBytes());
}

void AppendToManifest(const QString &dataDir, const QString &address, const QString &name, const Published &file)
{
    textfile::appendToFile(pathIn(dataDir), Manifest::line(address, name, file));
}

} // namespace publish
