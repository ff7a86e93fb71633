/*
 * Turns the reason an entry could not be changed into a short German text, and an errno value into
 * such a reason. After a failed file call the path is errno, then StampErrorFromErrno, then one of
 * the two StampErrorText overloads; reasons found without a system call enter at the text step.
 * The overload with a range builds on the plain one, so the wording of each reason stands in one
 * place. The functions share no state, and their results depend on the arguments alone.
 */
#include "filetime/ChangeError.h"

#include <cerrno>

namespace Kronel {

QString StampErrorText(StampError error)
{
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point out a new StampError without a text here. Without its own case, a new reason would
    // read as the general "Fehler".
    switch (error) {
    case StampError::None:
        // No error gives an empty string, so the result can be tested with isEmpty().
        return {};
    case StampError::NotFound:
        return QStringLiteral("Eintrag nicht mehr vorhanden");
    case StampError::NoPermission:
        return QStringLiteral("keine Berechtigung");
    case StampError::ReadOnlyFileSystem:
        return QStringLiteral("schreibgeschütztes Dateisystem");
    case StampError::OutOfFileSystemRange:
        return QStringLiteral("Datum liegt außerhalb dessen, was dieses Dateisystem speichern kann");
    case StampError::CreationNotSettable:
        return QStringLiteral("Erstelldatum lässt sich hier nicht ändern");
    case StampError::SourceUnknown:
        return QStringLiteral("Stempel hat keinen Wert");
    case StampError::NoFileTime:
        return QStringLiteral("Ergebnis hat keine Dateizeit (vor 1601 oder nach 9999)");
    case StampError::ChangedSince:
        return QStringLiteral("seit dem Lauf geändert");
    case StampError::NoRecordingDate:
        return QStringLiteral("kein Aufnahmedatum");
    case StampError::NoNameDate:
        return QStringLiteral("kein Datum im Dateinamen");
    case StampError::ReferenceNotFound:
        return QStringLiteral("Referenzdatei nicht vorhanden");
    case StampError::FolderUnreadable:
        return QStringLiteral("Ordnerinhalt nicht lesbar");
    case StampError::SourceNotOffered:
        return QStringLiteral("Quelle wird von diesem Programm nicht unterstützt");
    case StampError::LinkNotFollowed:
        return QStringLiteral("Verknüpfung, nicht verfolgt");
    case StampError::OutsideRun:
        return QStringLiteral("liegt nicht im Ordner des Laufs");
    case StampError::Missing:
        return QStringLiteral("nicht vorhanden");
    case StampError::DanglingLink:
        return QStringLiteral("Verknüpfung ohne Ziel");
    case StampError::NoSidecar:
        return QStringLiteral("keine Begleitdatei");
    case StampError::SidecarNotFile:
        return QStringLiteral("Begleitdatei ist keine Datei");
    case StampError::SidecarUnreadable:
        return QStringLiteral("Begleitdatei nicht lesbar");
    case StampError::SidecarDamaged:
        return QStringLiteral("Begleitdatei beschädigt");
    case StampError::SidecarNoDate:
        return QStringLiteral("Begleitdatei ohne Datum");
    case StampError::NoCounterpart:
        return QStringLiteral("kein gleichnamiger Eintrag im Ordner");
    case StampError::NotInList:
        return QStringLiteral("nicht in der Liste");
    case StampError::NoSourceValue:
        return QStringLiteral("keine der Quellen hat einen Wert");
    case StampError::SidecarTooLarge:
        return QStringLiteral("Begleitdatei zu groß");
    case StampError::UnreadableTime:
        return QStringLiteral("Uhrzeit im Namen nicht lesbar");
    case StampError::NoFolderDate:
        return QStringLiteral("kein Datum im Ordnernamen");
    case StampError::NumberTooLarge:
        return QStringLiteral("Nummer im Namen größer als die Sekunden eines Tages");
    case StampError::LastWriteNotKept:
        return QStringLiteral("Dateisystem hat das Änderungsdatum nicht übernommen");
    case StampError::CreationNotKept:
        return QStringLiteral("Dateisystem hat das Erstelldatum nicht übernommen");
    case StampError::LastAccessNotKept:
        return QStringLiteral("Dateisystem hat den letzten Zugriff nicht übernommen");
    case StampError::NotRestored:
        return QStringLiteral(
            "Änderung nicht übernommen, und der alte Wert ließ sich nicht wiederherstellen");
    case StampError::NotAFolder:
        return QStringLiteral("kein Ordner");
    case StampError::FolderEmpty:
        return QStringLiteral("leerer Ordner");
    case StampError::StructureUnreadable:
        return QStringLiteral("Aufbau der Datei nicht lesbar; nichts geändert");
    case StampError::RecordingDateNotWritable:
        return QStringLiteral("Aufnahmedatum lässt sich in dieses Format nicht schreiben");
    case StampError::RecordingDateNotKept:
        return QStringLiteral(
            "Aufnahmedatum nach dem Schreiben nicht wiedergefunden; die Datei ist wie vorher");
    case StampError::Other:
        break;
    }
    // Reached by Other and by a value that matches no enumerator, such as a stored number above
    // LastStampError cast to the enum.
    return QStringLiteral("Fehler");
}

QString StampErrorText(StampError error, const QString& fileSystemRange)
{
    QString text = StampErrorText(error);
    // With "13.12.1901–10.05.2446" the text ends in "speichern kann (13.12.1901–10.05.2446)". An
    // empty range adds no brackets, and other reasons ignore the range.
    if (error == StampError::OutOfFileSystemRange && !fileSystemRange.isEmpty())
        text += QStringLiteral(" (") + fileSystemRange + u')';
    return text;
}

// Expects the errno value taken right after the failed call, since a later library call may
// overwrite it. Several codes share one reason, so the code can't be recovered from the result.
StampError StampErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return StampError::None;
    case ENOENT:
    // ENOTDIR means that a part of the path before the last is no folder, for example "a" in "a/b"
    // after a file took its place; the entry is then as unreachable as with ENOENT.
    case ENOTDIR:
        return StampError::NotFound;
    case EACCES:
    case EPERM:
        return StampError::NoPermission;
    case EROFS:
        return StampError::ReadOnlyFileSystem;
    case EOVERFLOW:
    case ERANGE:
        return StampError::OutOfFileSystemRange;
    // EIO or ENOSPC, for example, end here and are shown as "Fehler".
    default:
        return StampError::Other;
    }
}

} // namespace Kronel
