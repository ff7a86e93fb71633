#include "settings/RegistryStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <limits>

// Where the settings live on Linux
//
// The registry tree of the current user becomes one file in QSettings' native (INI) format:
//
//     $XDG_CONFIG_HOME/Telvar/Kronel.conf        ($XDG_CONFIG_HOME defaults to ~/.config)
//
// A key below the program key "Software\Telvar\Kronel" becomes the group named by the rest of its path, so
// "Software\Telvar\Kronel\Liste" is [Liste] and "Software\Telvar\Kronel\Position" is [Position]; every
// other key keeps its whole path as group. A value name is the key within its group. Values are written
// as signed decimal numbers, booleans as 1 and 0. Reading takes any whole number from -2147483648 to
// 4294967295 and keeps its low 32 bits as signed integer, as the registry's REG_DWORD does, so a stored
// 4294967295 reads as -1. Anything else (text, fractions, numbers out of range, an empty value) reads as
// the caller's default, like a registry value of the wrong type. Unlike registry names, group and value
// names are case-sensitive.
//
// Every call opens the file on its own; nothing is kept between calls. Reads never create the file or its
// folder. With atomic sync required, QSettings (6.4) writes the whole new text to a temporary file in the
// same folder, syncs it to disk and renames it over Kronel.conf while holding Kronel.conf.lock; the old file
// is never truncated, so a crash mid-write leaves it intact. Where that is impossible the write fails
// instead of falling back to writing in place. A refused write is reported as one line on stderr and
// otherwise ignored; QSettings keeps the refused change in its per-process cache and tries it again with
// the next write to the same file.

namespace {

const QString ProgramKey = QStringLiteral("Software\\Telvar\\Kronel");

QString SettingsFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Telvar/Kronel.conf");
}

QString SettingsPath(const QString& Key, const QString& Name)
{
    QString group = Key;
    if (group.compare(ProgramKey, Qt::CaseInsensitive) == 0)
        group.clear();
    else if (group.startsWith(ProgramKey + u'\\', Qt::CaseInsensitive))
        group = group.mid(ProgramKey.size() + 1);
    group.replace(u'\\', u'/');
    return group.isEmpty() ? Name : group + u'/' + Name;
}

// Whole numbers only; QVariant's conversions would round "1.5" or accept "true".
bool ParseDword(const QString& Text, int& Value)
{
    bool ok = false;
    const qlonglong number = Text.toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<quint32>::max())
        return false;
    Value = static_cast<qint32>(static_cast<quint32>(number));
    return true;
}

} // namespace

bool ReadDword(const QString& Key, const QString& Name, int& Value)
{
    const QString fileName = SettingsFileName();
    if (!QFileInfo(fileName).isFile())
        return false;
    const QSettings settings(fileName, QSettings::NativeFormat);
    const QVariant stored = settings.value(SettingsPath(Key, Name));
    // Text from the file, or the number itself when this process wrote it a moment ago.
    switch (stored.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ParseDword(stored.toString(), Value);
    default:
        return false;
    }
}

void WriteDword(const QString& Key, const QString& Name, int Value)
{
    const QString fileName = SettingsFileName();
    const QString path = SettingsPath(Key, Name);
    QSettings::Status status;
    {
        QSettings settings(fileName, QSettings::NativeFormat);
        settings.setAtomicSyncRequired(true);
        settings.setValue(path, Value);
        settings.sync();
        status = settings.status();
    }
    if (status != QSettings::NoError) {
        const QByteArray line =
            QStringLiteral("Kronel: Einstellung %1 konnte nicht in %2 gespeichert werden.\n")
                .arg(path, QDir::toNativeSeparators(fileName))
                .toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}
