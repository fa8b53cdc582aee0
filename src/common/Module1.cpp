/*
 * Takes lines and words off the front of the shared parse buffers and completes directory paths.
 */
#include "common/Module1.h"

#include "common/TextFile.h"

#include <QDir>

QByteArray NextLine(Module1 &m)
{
    const qsizetype at = m.TextBuffer.indexOf(textfile::CRLF);
    if (at < 0) {
        // The swap empties the buffer. A further call returns an empty array, just as an empty
        // line does, so only the buffer itself tells the end.
        QByteArray all;
        all.swap(m.TextBuffer);
        return all;
    }
    QByteArray line = m.TextBuffer.left(at);
    m.TextBuffer.remove(0, at + 2);
    return line;
}

QByteArray NextWord(Module1 &m)
{
    const qsizetype at = m.WordBuffer.indexOf(' ');
    if (at < 0) {
        QByteArray all;
        all.swap(m.WordBuffer);
        return all;
    }
    QByteArray word = m.WordBuffer.left(at);
    // "ab  cd" gives "ab" and leaves "cd".
    m.WordBuffer = textfile::trimLeadingBlanks(m.WordBuffer.mid(at + 1));
    return word;
}

QChar dirSeparator()
{
    return QDir::separator();
}

QString withTrailingSeparator(const QString &dir)
{
    // An empty dir ends in no separator and becomes the separator alone.
    if (dir.endsWith(dirSeparator()) || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + dirSeparator();
}
