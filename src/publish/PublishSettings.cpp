/*
 * Turns the publishing settings into "Key=value" lines and back, and keeps them in one file in the
 * given directory. Reading starts from the defaults and overwrites only the keys it finds; writing
 * replaces the whole file from the struct's five fields.
 */
#include "publish/PublishSettings.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace publish {

PublishSettings PublishSettings::fromBytes(const QByteArray &bytes)
{
    PublishSettings s;
    for (const QByteArray &line : textfile::splitLines(bytes)) {
        const qsizetype eq = line.indexOf('=');
        // Zero is refused too: a line such as "=x" has no key.
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        // Only the first "=" divides: "Identity=C:/a=b" gives the value "C:/a=b". Nothing is
        // trimmed, and a repeated key keeps its last value.
        const QString value = cp1250::toUnicode(line.mid(eq + 1));
        if (key == "Address")
            s.address = value;
        else if (key == "Identity")
            s.identity = value;
        else if (key == "KnownHosts")
            s.knownHosts = value;
        else if (key == "CaFile")
            s.caFile = value;
        else if (key == "AfterJoin")
            s.afterJoin = value == QStringLiteral("1");
    }
    return s;
}

// All five keys are written, empty ones included; a line fromBytes passed over is gone after the
// next save.
QByteArray PublishSettings::toBytes() const
{
    const auto line = [](const char *key, const QString &value) {
        return QByteArray(key) + '=' + cp1250::fromUnicode(value) + textfile::CRLF;
    };
    return line("Address", address) + line("Identity", identity) + line("KnownHosts", knownHosts) +
           line("CaFile", caFile) + line("AfterJoin", afterJoin ? QStringLiteral("1") : QStringLiteral("0"));
}

QString SettingsPath(const QString &filesDir)
{
    return filesDir + QString::fromLatin1(kSettingsName);
}

PublishSettings ReadPublishSettings(const QString &filesDir)
{
    const QString path = SettingsPath(filesDir);
    if (!QFileInfo::exists(path))
        return PublishSettings();
    return PublishSettings::fromBytes(textfile::readAll(path));
}

void WritePublishSettings(const QString &filesDir, const PublishSettings &settings)
{
    textfile::replaceFile(SettingsPath(filesDir), settings.toBytes());
}

} // namespace publish
