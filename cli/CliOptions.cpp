#include "cli/CliOptions.h"

#include "cli/CliText.h"
#include "filetime/DateEntry.h"
#include "filetime/RecordingDate.h"
#include "filetime/TakeSource.h"
#include "filetime/TimestampWriter.h"

#include <QRegularExpression>
#include <optional>
#include <tuple>
#include <vector>

namespace Kronel::Cli {

namespace {

// Escaped as paths are: an argument can hold control characters too.
QString Quoted(const QByteArray& arg)
{
    return QStringLiteral("„%1“").arg(QString::fromUtf8(ShownPath(arg)));
}

// The pattern must cover the whole text: anchoredPattern ties it to both ends, so "24.12.2023x"
// doesn't pass as a date. Latin-1 turns each byte into one character, and \d means only 0 to 9
// here, so a text that passes a pattern of digits and separators is plain ASCII.
bool Matches(const char* pattern, const QByteArray& text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)))
        .match(QLatin1String(text))
        .hasMatch();
}

// DATUM as TT.MM.JJJJ or JJJJ-MM-TT, in the window's text form "TT.MM.JJJJ".
bool DateText(const QByteArray& arg, QString& text)
{
    // Shape only: 99.99.9999 passes here, and TakeDateTime then puts the text to CheckDateText.
    if (Matches(R"(\d\d\.\d\d\.\d\d\d\d)", arg)) {
        text = QString::fromLatin1(arg);
        return true;
    }
    if (Matches(R"(\d\d\d\d-\d\d-\d\d)", arg)) {
        // 2023-12-24 is cut into 24, 12 and 2023 and becomes 24.12.2023, so that the later checks
        // deal with one form.
        text = QString::fromLatin1(arg.mid(8, 2) + '.' + arg.mid(5, 2) + '.' + arg.left(4));
        return true;
    }
    return false;
}

// Checks date and time as the window's fields do and sets the absolute value.
QString TakeDateTime(const QByteArray& date, const QByteArray& time, ChangeRequest& request)
{
    // The refusals go through the input from left to right, date before time and shape before
    // value, so the message names the first thing wrong. The request is touched only when all
    // checks have passed; an empty string then means success.
    QString dateText;
    if (!DateText(date, dateText))
        return QStringLiteral("Datum %1: erwartet wird TT.MM.JJJJ oder JJJJ-MM-TT.").arg(Quoted(date));
    if (const QString message = CheckDateText(dateText); !message.isEmpty())
        return QStringLiteral("Datum: ") + message;
    if (!Matches(R"(\d\d:\d\d:\d\d)", time))
        return QStringLiteral("Uhrzeit %1: erwartet wird HH:MM:SS.").arg(Quoted(time));
    const QString timeText = QString::fromLatin1(time);
    if (const QString message = CheckTimeText(timeText); !message.isEmpty())
        return QStringLiteral("Uhrzeit: ") + message;
    // Parsed only after CheckDateText and CheckTimeText have accepted the same texts, since
    // nothing here looks at whether the parsing worked.
    DateFields d;
    TimeFields t;
    ParseDateText(dateText, d);
    ParseTimeText(timeText, t);
    request.mode = ChangeRequest::Absolute;
    request.value = DateTimeFromFields(d, t);
    return {};
}

// A signed whole number of any length; false when it is none. `tooLarge` when it needs more than
// 64 bits (such an amount is refused like any other that can't be held).
bool ParseAmount(const QByteArray& text, qint64& value, bool& tooLarge)
{
    if (!Matches(R"([+-]?\d+)", text))
        return false;
    bool ok = false;
    // The pattern has already ruled out anything but a sign and digits, so a failed conversion
    // means overflow: 9223372036854775808 is one more than a qint64 holds. The function still
    // returns true then, and the caller must look at tooLarge before it uses value.
    value = text.toLongLong(&ok);
    tooLarge = !ok;
    return true;
}

// Ties an option name to the WideShiftAmounts member it fills, so that ParseArguments handles the
// seven amounts in one loop.
struct ShiftOption
{
    const char* name;
    qint64 WideShiftAmounts::*field;
};

constexpr ShiftOption ShiftOptions[] = {
    {"--years", &WideShiftAmounts::years},     {"--months", &WideShiftAmounts::months},
    {"--weeks", &WideShiftAmounts::weeks},     {"--days", &WideShiftAmounts::days},
    {"--hours", &WideShiftAmounts::hours},     {"--minutes", &WideShiftAmounts::minutes},
    {"--seconds", &WideShiftAmounts::seconds},
};

// Whether some stamp that has a file time still has one after the shift. The shift keeps the order
// of the stamps, so the earliest and the latest decide; each is tried in local time and as file
// time, as one of them lies outside the other in zones away from UTC.
bool ShiftCanLandInRange(const ShiftAmounts& shift)
{
    // FILETIME 0 is the start of 1601 in UTC. The list collects up to four ends: this one, the
    // last second of 9999 in UTC and the two local ones below; an end that can't be converted is
    // left out.
    std::vector<FILETIME> ends{FILETIME{0}};
    FILETIME ft;
    if (UnixToFileTime(253'402'300'799LL, 0, ft))
        ends.push_back(ft);
    // West of UTC, local midnight of 01.01.1601 comes hours after FILETIME 0, and local 23:59:59
    // of 31.12.9999 falls into the year 10000 in UTC; east of it both lie the other way.
    for (const auto& [date, time] : {std::pair{DateFields{1601, 1, 1}, TimeFields{0, 0, 0}},
                                     std::pair{DateFields{9999, 12, 31}, TimeFields{23, 59, 59}}}) {
        if (LocalDateTimeToFileTime(DateTimeFromFields(date, time), ft))
            ends.push_back(ft);
    }
    // One end that still has a file time is enough. With +100 years the late ends fall out, but
    // 1601 becomes 1701 and the shift is let through; with +9000 years even 1601 becomes 10601 and
    // nothing is left.
    for (FILETIME end : ends) {
        if (ShiftFileTime(end, shift) == StampError::None)
            return true;
    }
    return false;
}

QString Repeated(const QByteArray& option)
{
    return QStringLiteral("Die Option %1 ist mehrfach angegeben.").arg(Quoted(option));
}

// Given in three cases: an amount beyond 64 bits, amounts that FitShiftAmounts refuses, and a
// shift that takes each tried end out of range.
const QString ShiftTooLarge =
    QStringLiteral("Die Verschiebung ist zu groß: kein Ergebnis läge zwischen 01.01.1601 und 31.12.9999.");

} // namespace

QString ParseArguments(const QList<QByteArray>& args, CliOptions& out)
{
    out = CliOptions();
    if (args.isEmpty())
        return QStringLiteral("Es fehlt der Befehl.");
    const QByteArray& command = args.first();
    using C = CliOptions;
    if (command == "--help" || command == "-h" || command == "help") {
        out.command = C::Help;
        return {};
    }
    if (command == "--version") {
        out.command = C::Version;
        return {};
    }
    static const std::pair<const char*, C::Command> commands[] = {{"set", C::Set},   {"shift", C::Shift},
                                                                  {"take", C::Take}, {"show", C::Show},
                                                                  {"undo", C::Undo}, {"history", C::History}};
    bool known = false;
    for (const auto& [name, value] : commands) {
        if (command == name) {
            out.command = value;
            known = true;
        }
    }
    if (!known)
        return QStringLiteral("Unbekannter Befehl %1.").arg(Quoted(command));

    const bool changes = out.command == C::Set || out.command == C::Shift || out.command == C::Take;
    bool stampsGiven = false;
    bool stampRepeated = false;
    StampChoice stamps;
    QList<const char*> amountsGiven;
    WideShiftAmounts wide;
    QList<QByteArray> sourceOptions; // the --from-* given, for repeats
    QList<TakeSource> chain;
    bool zoneGiven = false;
    QList<QByteArray> positional;
    bool optionsEnd = false;

    const auto refuse = [&](const QByteArray& option) {
        return QStringLiteral("Die Option %1 gibt es bei „%2“ nicht.")
            .arg(Quoted(option), QString::fromLatin1(command));
    };
    // A flag by its letter; false when the command has no such flag.
    const auto flag = [&](char letter) {
        const bool lists = changes || out.command == C::Show;
        switch (letter) {
        case 'm':
        case 'a':
        case 'c':
        case 'e':
            if (!changes)
                return false;
            {
                stampsGiven = true;
                bool& stamp = letter == 'm'   ? stamps.lastWrite
                              : letter == 'a' ? stamps.lastAccess
                              : letter == 'e' ? stamps.recorded
                                              : stamps.creation;
                stampRepeated = stamp;
                stamp = true;
                return true;
            }
        case 'r':
            out.recursive = true;
            return lists;
        case 'n':
            out.dryRun = true;
            return changes;
        case '0':
            out.nullSeparated = true;
            return lists;
        case 'q':
            out.quiet = true;
            return true;
        }
        return false;
    };

    for (qsizetype i = 1; i < args.size(); ++i) {
        const QByteArray& arg = args.at(i);
        if (optionsEnd || arg == "-" || !arg.startsWith('-')) {
            positional.append(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (!arg.startsWith("--")) {
            for (qsizetype k = 1; k < arg.size(); ++k) {
                if (!flag(arg.at(k)))
                    return k == 1 && arg.size() == 2 ? refuse(arg) : refuse("-" + arg.mid(k, 1));
                if (stampRepeated)
                    return Repeated("-" + arg.mid(k, 1));
            }
            continue;
        }
        // Long options, "--name value" or "--name=value".
        QByteArray name = arg;
        std::optional<QByteArray> value;
        if (const qsizetype eq = arg.indexOf('='); eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
        }
        const auto takeValue = [&](QByteArray& target) {
            if (value) {
                target = *value;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            target = args.at(++i);
            return true;
        };
        static const std::pair<const char*, char> longFlags[] = {
            {"--modified", 'm'},  {"--accessed", 'a'}, {"--created", 'c'}, {"--recorded", 'e'},
            {"--recursive", 'r'}, {"--dry-run", 'n'},  {"--null", '0'},    {"--quiet", 'q'}};
        bool handled = false;
        for (const auto& [longName, letter] : longFlags) {
            if (name == longName) {
                if (value || !flag(letter))
                    return refuse(arg);
                if (stampRepeated)
                    return Repeated(name);
                handled = true;
            }
        }
        if (handled)
            continue;
        if (name == "--json") {
            if (value || out.command == C::Undo)
                return refuse(arg);
            out.json = true;
            continue;
        }
        if (name == "--cross-mounts") {
            if (value || !(changes || out.command == C::Show))
                return refuse(arg);
            out.crossMounts = true;
            continue;
        }
        if (name == "--no-journal") {
            if (value || !(changes || out.command == C::Undo))
                return refuse(arg);
            out.noJournal = true;
            continue;
        }
        if (name == "--keep-undo") {
            if (value || !changes)
                return refuse(arg);
            out.keepUndo = true;
            continue;
        }
        if (out.command == C::Shift) {
            for (const ShiftOption& o : ShiftOptions) {
                if (name != o.name)
                    continue;
                if (amountsGiven.contains(o.name))
                    return Repeated(name);
                amountsGiven.append(o.name);
                QByteArray text;
                if (!takeValue(text))
                    return QStringLiteral("Zu %1 fehlt die Zahl.").arg(QLatin1String(o.name));
                qint64 amount = 0;
                bool tooLarge = false;
                if (!ParseAmount(text, amount, tooLarge))
                    return QStringLiteral("%1 ist keine ganze Zahl (bei %2).")
                        .arg(Quoted(text), QLatin1String(o.name));
                if (tooLarge)
                    return ShiftTooLarge;
                wide.*o.field = amount;
                handled = true;
            }
            if (handled)
                continue;
        }
        if (out.command == C::Take) {
            // Each source once; the order given is the order tried.
            const auto addSource = [&](TakeSource source) {
                if (sourceOptions.contains(name))
                    return false;
                sourceOptions.append(name);
                chain.append(source);
                return true;
            };
            if (name == "--sequence") {
                if (value)
                    return refuse(arg);
                if (out.request.sequence)
                    return Repeated(name);
                out.request.sequence = true;
                continue;
            }
            if (name == "--from-stamp") {
                if (sourceOptions.contains(name))
                    return Repeated(name);
                QByteArray which;
                if (!takeValue(which))
                    return QStringLiteral("Zu --from-stamp fehlt der Stempel: m, c oder a.");
                TakeSource source;
                if (which == "m")
                    source = TakeSource::LastWrite;
                else if (which == "c")
                    source = TakeSource::Creation;
                else if (which == "a")
                    source = TakeSource::LastAccess;
                else
                    return QStringLiteral("--from-stamp %1: erwartet wird m, c oder a.").arg(Quoted(which));
                addSource(source);
                continue;
            }
            static const std::pair<const char*, TakeSource> plainSources[] = {
                {"--from-exif", TakeSource::RecordingDate},
                {"--from-name", TakeSource::NameDate},
                {"--from-folder-name", TakeSource::FolderNameDate},
                {"--from-sidecar", TakeSource::Sidecar},
                {"--from-newest", TakeSource::NewestContent}};
            for (const auto& [sourceName, source] : plainSources) {
                if (name != sourceName)
                    continue;
                if (value)
                    return refuse(arg);
                if (!addSource(source))
                    return Repeated(name);
                handled = true;
            }
            if (handled)
                continue;
            if (name == "--sidecar-creation-time") {
                if (value)
                    return refuse(arg);
                if (out.request.sidecarUploadTime)
                    return Repeated(name);
                out.request.sidecarUploadTime = true;
                continue;
            }
            if (name == "--zone") {
                if (zoneGiven)
                    return Repeated(name);
                zoneGiven = true;
                QByteArray text;
                if (!takeValue(text) || text.isEmpty())
                    return QStringLiteral("Zu --zone fehlt die Zeitzone, etwa Europe/Berlin oder +02:00.");
                out.request.zone = ZoneFromText(QString::fromUtf8(text));
                if (!out.request.zone.isValid())
                    return QStringLiteral("--zone %1: unbekannte Zeitzone; erwartet wird ein Name wie "
                                          "Europe/Berlin oder ein Versatz wie +02:00.")
                        .arg(Quoted(text));
                continue;
            }
            static const std::tuple<const char*, TakeSource, QByteArray ChangeRequest::*, const char*>
                pathSources[] = {
                    {"--reference", TakeSource::ReferenceFile, &ChangeRequest::reference, "die Datei"},
                    {"--from-folder", TakeSource::SameNameInFolder, &ChangeRequest::sourceFolder,
                     "der Ordner"},
                    {"--from-list", TakeSource::SavedList, &ChangeRequest::savedList, "die Liste"}};
            for (const auto& [sourceName, source, field, what] : pathSources) {
                if (name != sourceName)
                    continue;
                if (sourceOptions.contains(name))
                    return Repeated(name);
                if (!takeValue(out.request.*field) || (out.request.*field).isEmpty())
                    return QStringLiteral("Zu %1 fehlt %2.")
                        .arg(QLatin1String(sourceName), QLatin1String(what));
                addSource(source);
                handled = true;
            }
            if (handled)
                continue;
        }
        return refuse(arg);
    }

    if (out.command == C::History) {
        if (!positional.isEmpty())
            return QStringLiteral("„history“ nimmt keine Pfade.");
        return {};
    }
    if (out.command == C::Undo) {
        if (positional.size() > 1)
            return QStringLiteral("„undo“ nimmt höchstens einen Lauf.");
        if (!positional.isEmpty())
            out.run = positional.first();
        return {};
    }

    if (out.command == C::Set) {
        if (positional.isEmpty())
            return QStringLiteral("Es fehlen Datum und Uhrzeit.");
        const QByteArray first = positional.takeFirst();
        QString message;
        if (Matches(R"(\d\d\d\d-\d\d-\d\dT.*)", first)) {
            message = TakeDateTime(first.left(10), first.mid(11), out.request);
        } else {
            if (positional.isEmpty())
                return QStringLiteral("Es fehlt die Uhrzeit.");
            message = TakeDateTime(first, positional.takeFirst(), out.request);
        }
        if (!message.isEmpty())
            return message;
    } else if (out.command == C::Shift) {
        out.request.mode = ChangeRequest::Shift;
        if (!FitShiftAmounts(wide, out.request.shift))
            return ShiftTooLarge;
        // An amount that takes every stamp out of the file times would fail each entry alike.
        if (!IsZeroShift(out.request.shift) && !ShiftCanLandInRange(out.request.shift))
            return ShiftTooLarge;
        // A run that moves nothing would only fill the history.
        if (IsZeroShift(out.request.shift))
            return QStringLiteral("Es fehlt die Verschiebung: geben Sie mindestens eine Zahl außer 0 an, mit "
                                  "--years, --months, --weeks, --days, --hours, --minutes oder --seconds.");
    } else if (out.command == C::Take) {
        out.request.mode = ChangeRequest::Take;
        if (chain.isEmpty())
            return QStringLiteral(
                "Es fehlt die Quelle: geben Sie mindestens eine an, --from-stamp, --from-exif, "
                "--from-name, --from-folder-name, --from-sidecar, --from-folder, --from-list, --from-newest "
                "oder --reference.");
        if (out.request.sequence && !chain.contains(TakeSource::NameDate) &&
            !chain.contains(TakeSource::FolderNameDate))
            return QStringLiteral("--sequence gilt für Daten ohne Uhrzeit: mit --from-name oder "
                                  "--from-folder-name.");
        // Its folders read their content's stamps, which another source would change in the same run.
        if (chain.contains(TakeSource::NewestContent) && chain.size() > 1)
            return QStringLiteral("--from-newest lässt sich mit keiner anderen Quelle verbinden.");
        if (out.request.sidecarUploadTime && !chain.contains(TakeSource::Sidecar))
            return QStringLiteral("--sidecar-creation-time gilt nur mit --from-sidecar.");
        out.request.source = chain.takeFirst();
        out.request.fallbacks = chain;
        if ((out.request.source == TakeSource::RecordingDate || chain.contains(TakeSource::RecordingDate)) &&
            !RecordingDateAvailable())
            return QStringLiteral("Dieses Programm liest kein Aufnahmedatum (ohne exiv2 gebaut).");
    }
    if (changes) {
        // Without a choice, as touch does: last write and last access.
        if (!stampsGiven)
            stamps = StampChoice{false, true, true};
        out.request.creation = stamps.creation;
        out.request.lastAccess = stamps.lastAccess;
        out.request.lastWrite = stamps.lastWrite;
        out.request.recorded = stamps.recorded;
        out.request.pathsAsGiven = true;
        if (stamps.recorded && out.command == C::Take &&
            (out.request.source == TakeSource::RecordingDate ||
             out.request.fallbacks.contains(TakeSource::RecordingDate)))
            return QStringLiteral("Das Aufnahmedatum (-e) lässt sich nicht aus sich selbst übernehmen "
                                  "(--from-exif).");
    }
    if (positional.isEmpty()) {
        if (!out.nullSeparated)
            return QStringLiteral("Es fehlt der Pfad.");
        positional.append("-");
    }
    // An empty name would reach the working folder.
    if (positional.contains(QByteArray()))
        return QStringLiteral("Leerer Pfad.");
    out.paths = positional;
    return {};
}

QString UsageText()
{
    // One literal joined from its pieces, so each line break has to be written out. It ends
    // without one, as HelpText goes on from there.
    return QStringLiteral(
        "Aufruf:\n"
        "  kronel-cli set DATUM ZEIT [STEMPEL] [OPTIONEN] PFAD...\n"
        "  kronel-cli shift [--years N] [--months N] [--weeks N] [--days N] [--hours N] [--minutes N] "
        "[--seconds N] [STEMPEL] [OPTIONEN] PFAD...\n"
        "  kronel-cli take QUELLE [QUELLE...] [STEMPEL] [OPTIONEN] PFAD...\n"
        "  kronel-cli show [-r [--cross-mounts]] [--json] PFAD...\n"
        "  kronel-cli undo [LAUF]\n"
        "  kronel-cli history [--json]\n"
        "  kronel-cli --help | --version");
}

QString HelpText()
{
    return UsageText() +
           QStringLiteral(
               "\n\n"
               "Ändert die Zeitstempel von Dateien und Ordnern: auf ein Datum (set), um eine Spanne "
               "(shift) oder aus einer Quelle (take). Jede Änderung kommt in den Verlauf und lässt sich "
               "mit „undo“ zurücknehmen, auch im Fenster von Kronel.\n"
               "\n"
               "DATUM  TT.MM.JJJJ oder JJJJ-MM-TT; ZEIT HH:MM:SS; oder beides als JJJJ-MM-TTTHH:MM:SS.\n"
               "N      ganze Zahl mit Vorzeichen; shift braucht mindestens eine außer 0.\n"
               "\n"
               "STEMPEL (ohne Angabe: -m -a, wie bei touch):\n"
               "  -m, --modified   Änderungsdatum\n"
               "  -a, --accessed   Letzter Zugriff\n"
               "  -c, --created    Erstelldatum\n"
               "  -e, --recorded   Aufnahmedatum im Foto/Video (take: nicht aus --from-exif), an seiner\n"
               "                   Stelle in der Datei geändert:\n"
               "                   JPEG und TIFF-basierte Dateien (auch Raw) EXIF DateTimeOriginal,\n"
               "                   DateTimeDigitized, DateTime mit ihren OffsetTime, XMP- und IPTC-Daten\n"
               "                   im JPEG; MP4/MOV/M4V/3GP die Kopfdaten von Film, Spuren und Medien\n"
               "                   (UTC) und com.apple.quicktime.creationdate. set schreibt die Ortszeit\n"
               "                   mit ihrem Versatz, shift verschiebt jedes Datum und lässt Versatz und\n"
               "                   Sekundenbruchteile stehen. Die übrigen Stempel bleiben, wie sie waren;\n"
               "                   undo gibt die Datei Byte für Byte zurück"
               "\n"
               "QUELLE von take; mehrere werden in der angegebenen Reihenfolge versucht, die erste mit\n"
               "einem Wert gilt (jede höchstens einmal):\n"
               "  --from-stamp m|c|a    ein anderer Stempel desselben Eintrags\n"
               "  --from-exif           Aufnahmedatum (Foto/Video)\n"
               "  --from-name           Datum im Dateinamen: Jahre 1900–2099 mit Monat und Tag, dahinter\n"
               "                        gegebenenfalls die Uhrzeit; PXL_… (Pixel) gilt als UTC, andere\n"
               "                        Namen als Ortszeit; eine Zahl von 13 oder 10 Ziffern als\n"
               "                        Unix-Zeit (Millisekunden, Sekunden) von 2000 bis heute;\n"
               "                        eine Uhrzeit in anderer Form ergibt kein Datum\n"
               "  --from-folder-name    Datum im Ordnernamen: der nächste Ordner über dem Eintrag,\n"
               "                        dessen Name ein Datum trägt (2019-05-03 Hochzeit, 2019_05,\n"
               "                        2019/05/03); nur das Datum\n"
               "  --from-sidecar        Begleitdatei: NAME.json oder NAME.supplemental-metadata.json eines\n"
               "                        Foto-Exports, auch gekürzt (auf 46 Zeichen, NAME..json) und\n"
               "                        nummeriert (IMG(1).jpg: IMG.jpg(1).json); eine bearbeitete Kopie\n"
               "                        (IMG-edited.jpg, -bearbeitet, -modifié, -editado, -modificato,\n"
               "                        -bewerkt, -edytowane) nimmt die des Originals; sonst NAME.EXT.xmp\n"
               "                        oder NAME.xmp; zuletzt IMG.json für IMG.jpg, wenn keine andere\n"
               "                        Datei so heißt. Die Begleitdateien selbst werden übersprungen.\n"
               "  --sidecar-creation-time  mit --from-sidecar: wo photoTakenTime fehlt, das Hochladedatum\n"
               "                        (creationTime)\n"
               "  --zone ZONE           Zeitzone der Quelle für ein Datum ohne Zeitzone (Foto, Name, XMP):\n"
               "                        ein Name wie Europe/Berlin oder ein Versatz wie +02:00; ohne\n"
               "                        Angabe die Ortszeit\n"
               "  --from-folder ORDNER  Gleichnamiger Eintrag in Ordner: je Stempel derselbe Stempel des\n"
               "                        Eintrags gleichen Namens in ORDNER; mit -r liegt er unter\n"
               "                        ORDNER/<Name des angegebenen Ordners>/<gleicher Weg>\n"
               "  --from-list DATEI     Gespeicherte Liste: je Stempel der Wert, den „show -r --json“ in\n"
               "                        DATEI schrieb; Pfade wie dort, vom selben Arbeitsordner aus\n"
               "  --reference DATEI     Referenzdatei: die Stempel einer anderen Datei, wie touch -r\n"
               "  --from-newest         Neuester Inhalt: ein Ordner bekommt je Stempel den neuesten seines\n"
               "                        Inhalts, vom tiefsten Ordner aufwärts; Dateien bleiben, wie sie\n"
               "                        sind (nur allein, mit -r für den ganzen Baum)\n"
               "  Beispiel: take --from-exif --from-sidecar --from-name -m FOTOS...\n"
               "  Ein Datum ohne Uhrzeit behält die Uhrzeit, die der Stempel hat; mit --sequence\n"
               "  wird es 00:00:00 und eine Sekunde mehr je Schritt der Nummer im Namen\n"
               "  (IMG-20230704-WA0137: 00:02:17).\n"
               "  Ein Eintrag, für den keine Quelle einen Wert hat, schlägt fehl und bleibt, wie er ist;\n"
               "  Ordner, für die Aufnahmedatum, Name und Begleitdatei nichts haben, werden übersprungen.\n"
               "\n"
               "OPTIONEN:\n"
               "  -r, --recursive  Unterordner einbeziehen; gefundene Links werden nicht verfolgt,\n"
               "                   andere Dateisysteme nicht betreten\n"
               "  --cross-mounts   mit -r auch eingehängte Dateisysteme betreten\n"
               "  -n, --dry-run    alt → neu je Eintrag zeigen, nichts schreiben\n"
               "  -0, --null       PFAD „-“: Pfade durch NUL getrennt von der Standardeingabe "
               "(find -print0);\n"
               "                   ohne -0 liest „-“ einen Pfad je Zeile\n"
               "  -q, --quiet      keine Zusammenfassung und kein Fortschritt\n"
               "  --json           ein JSON-Objekt je Eintrag (show, Probeläufe, Ergebnisse)\n"
               "  --no-journal     ohne Verlauf ändern: nicht rückgängig zu machen\n"
               "  --keep-undo      nichts ändern, wenn sich dadurch ein älterer Lauf nicht mehr\n"
               "                   rückgängig machen ließe\n"
               "\n"
               "undo nimmt den neuesten Lauf zurück, der noch nicht zurückgenommen ist, oder den Lauf "
               "mit der Nummer (oder Kennung), die „history“ zeigt.\n"
               "\n"
               "Der Verlauf behält die letzten 100 Läufe, zusammen höchstens 200 MB; der neueste Lauf, "
               "der sich noch rückgängig machen lässt, zählt dabei nicht mit. Zuerst fallen zurückgenommene "
               "Läufe und die Protokolle ihres Zurücknehmens weg; ein Zurücknehmen nimmt keinem Lauf das "
               "Rückgängig. Nähme ein neuer Lauf einem älteren das Rückgängig, sagt kronel-cli das vorher "
               "(„Der Lauf vom … lässt sich danach nicht mehr rückgängig machen“) und ändert trotzdem, "
               "mit --keep-undo nicht.\n"
               "\n"
               "Rückgabewert: 0 alles geändert; 1 einzelne Einträge nicht (je eine Zeile „PFAD: "
               "Grund“) oder abgebrochen; 2 Aufruf fehlerhaft; 3 der Verlauf lässt sich nicht "
               "schreiben (ohne --no-journal wird dann nichts geändert); 4 mit --keep-undo abgelehnt, "
               "nichts geändert.\n");
}

} // namespace Kronel::Cli
