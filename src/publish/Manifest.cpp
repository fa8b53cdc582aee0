/*
 * Keeps the record of uploaded files, in memory as a map from address to a hash of file names, on
 * disk as tab-separated lines in Windows-1250. Reading takes the lines in file order, so a later
 * one overwrites an earlier one. Writing replaces the file with sorted lines, while appending adds
 * a single line; both build it with the same method, so that the parser can read either.
 */
#include "publish/Manifest.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace publish {

namespace {

// Every line carries 64 of them: checked without a branch a digit.
constexpr std::array<unsigned char, 256> kLowerHex = [] {
    std::array<unsigned char, 256> table{};
    for (int c = '0'; c <= '9'; ++c)
        table[c] = 1;
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = 1;
    return table;
}();

bool isHexDigest(QByteArrayView text)
{
    if (text.size() != 64)
        return false;
    unsigned all = 1;
    // The table holds 0 or 1, so one wrong character clears the result for good. The cast keeps a
    // byte above 127 from becoming a negative index.
    for (const char c : text)
        all &= kLowerHex[static_cast<unsigned char>(c)];
    return all != 0;
}

bool isNumber(QByteArrayView text)
{
    // At most 18 digits, so toLongLong cannot overflow: the largest qint64 has 19. A sign fails
    // the digit test, so a size of -1 is not read back.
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
    // Every line of an address repeats it: decoded and looked up once.
    QByteArray addressBytes;
    PublishedFiles *files = nullptr;
    const QList<QByteArrayView> lines = textfile::splitLineViews(bytes);
    qsizetype remaining = lines.size();
    for (const QByteArrayView line : lines) {
        --remaining;
        std::array<QByteArrayView, 5> fields;
        qsizetype count = 0;
        qsizetype from = 0;
        // One round more than there are fields: a sixth field is not stored but raises count to 6,
        // so the test below drops the line, just as it drops one with three fields.
        while (count <= qsizetype(fields.size())) {
            const qsizetype tab = line.indexOf('\t', from);
            if (count < qsizetype(fields.size()))
                fields[count] = tab < 0 ? line.sliced(from) : line.sliced(from, tab - from);
            ++count;
            if (tab < 0)
                break;
            from = tab + 1;
        }
        if (count != qsizetype(fields.size()) || fields[0].isEmpty() || fields[1].isEmpty() || !isNumber(fields[2]) ||
            !isHexDigest(fields[3]) || !isNumber(fields[4]))
            continue;
        Published file;
        file.size = fields[2].toLongLong();
        file.sha256 = fields[3].toByteArray();
        file.modified = fields[4].toLongLong();
        if (!files || fields[0] != addressBytes) {
            addressBytes = fields[0].toByteArray();
            files = &manifest.addresses_[cp1250::toUnicode(addressBytes)];
            // This line and those after it are the upper bound: at the first of 500 lines
            // remaining is 499, so 500 places are reserved.
            if (files->isEmpty())
                files->reserve(remaining + 1); // most files have one address
        }
        const QByteArrayView name = fields[1];
        // Windows-1250 has one byte a character, so the length is known beforehand and the
        // transform fills every place.
        QString text(name.size(), Qt::Uninitialized);
        std::transform(name.begin(), name.end(), text.begin(),
                       [](char c) { return cp1250::toUnicode(static_cast<unsigned char>(c)); });
        files->insert(text, file);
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
        // QHash has no fixed order; sorting gives the same bytes for the same contents. The
        // addresses come sorted from the QMap.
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
