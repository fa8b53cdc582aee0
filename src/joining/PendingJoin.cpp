/*
 * Keeps the record of A files still to be joined, and of the pages begun over them, as a small
 * text file. load() builds a copy in memory, the add methods and joined() change that copy, and
 * nothing reaches the disk until save(). Names are held as Unicode and encoded to Windows-1250 for
 * the file and for comparison with a run's list.
 */
#include "joining/PendingJoin.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"

namespace joining {

const char kPendingJoinFile[] = "Zorvik_JoinPending.txt";

namespace {
const QByteArray kJoin = "join ";
const QByteArray kPage = "page ";

bool contains(const QList<QByteArray> &names, const QString &name)
{
    // The names of a run's list are encoded bytes, so this one is encoded first; they must match
    // byte for byte, letter case included.
    return names.contains(cp1250::fromUnicode(name));
}
} // namespace

PendingJoin PendingJoin::load()
{
    PendingJoin record;
    const QString path = QLatin1String(kPendingJoinFile);
    if (!textfile::exists(path))
        return record;
    for (const QByteArray &line : textfile::splitLines(textfile::readAll(path))) {
        if (line.startsWith(kJoin)) {
            const QString name = cp1250::toUnicode(line.mid(kJoin.size()));
            // An import killed before its A file was kept leaves the name of no file.
            if (textfile::isFile(name))
                record.addAFile(name);
        } else if (line.startsWith(kPage)) {
            record.addPage(cp1250::toUnicode(line.mid(kPage.size())));
        }
    }
    // Pages matter only beside A files still to be joined. Cleared here, they leave a record for
    // which isEmpty() is true.
    if (record.aFiles_.isEmpty())
        record.pages_.clear();
    return record;
}

void PendingJoin::addAFile(const QString &name)
{
    if (!aFiles_.contains(name))
        aFiles_.append(name);
}

void PendingJoin::addPage(const QString &name)
{
    if (!pages_.contains(name))
        pages_.append(name);
}

// With no A files this is true, while anyIn() is false.
bool PendingJoin::allIn(const QList<QByteArray> &names) const
{
    for (const QString &name : aFiles_) {
        if (!contains(names, name))
            return false;
    }
    return true;
}

bool PendingJoin::anyIn(const QList<QByteArray> &names) const
{
    for (const QString &name : aFiles_) {
        if (contains(names, name))
            return true;
    }
    return false;
}

void PendingJoin::joined(const QList<QByteArray> &names)
{
    QStringList left;
    for (const QString &name : std::as_const(aFiles_)) {
        if (!contains(names, name))
            left.append(name);
    }
    aFiles_ = left;
    // Pages go even when some A files stay: with files x and y, joining x leaves y and no pages.
    pages_.clear();
}

void PendingJoin::save() const
{
    const QString path = QLatin1String(kPendingJoinFile);
    if (isEmpty()) {
        if (textfile::exists(path))
            textfile::removeFile(path);
        return;
    }
    QByteArray text;
    for (const QString &name : aFiles_)
        text += kJoin + cp1250::fromUnicode(name) + textfile::CRLF;
    for (const QString &name : pages_)
        text += kPage + cp1250::fromUnicode(name) + textfile::CRLF;
    textfile::replaceFile(path, text);
}

} // namespace joining
