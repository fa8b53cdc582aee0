#pragma once
// Notes archives built byte by byte, independently of the code under test.
#include <QByteArray>

inline QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

inline QByteArray le32(qint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((quint32(v) >> (8 * i)) & 0xFF));
    return b;
}

// One note: title length, title, text length, text.
inline QByteArray record(const QByteArray &title, const QByteArray &text)
{
    return le16(int(title.size())) + title + le16(int(text.size())) + text;
}

// Records followed by the marker and the record area's length.
inline QByteArray archive(const QByteArray &records)
{
    return records + "zvqm" + le32(qint32(records.size()));
}
