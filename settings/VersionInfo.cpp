/*
 * Answers questions about the program's version from its version resource. The two global
 * functions load the resource anew on each call and hand it to the Kronel functions, which work on
 * any resource they are given. A missing resource or an unknown name gives an empty string.
 */
#include "settings/VersionInfo.h"

#include "settings/VersionResource.h"

namespace Kronel {

QString ProgramVersionFrom(const std::optional<VersionResource>& Resource, int Parts)
{
    if (!Resource || Parts <= 0)
        return {};
    // The casts keep the low word: an MS of 0x00020005 gives 2 and 5.
    const quint16 numbers[4] = {quint16(Resource->FileVersionMS >> 16), quint16(Resource->FileVersionMS),
                                quint16(Resource->FileVersionLS >> 16), quint16(Resource->FileVersionLS)};
    QString text = QString::number(numbers[0]);
    // The first number is already in the text, so Parts = 3 appends two more, as in "2.5.1";
    // anything above 4 gives all four.
    for (int i = 1; i < qMin(Parts, 4); ++i)
        text += u'.' + QString::number(numbers[i]);
    return text;
}

QString VersionValueFrom(const std::optional<VersionResource>& Resource, const QString& Name)
{
    if (!Resource || Resource->StringTables.isEmpty())
        return {};

    // Only the first translation counts; when it names no table, the first table stands in.
    const VersionStringTable* table = &Resource->StringTables.first();
    if (!Resource->Translations.isEmpty()) {
        const VersionTranslation& translation = Resource->Translations.first();
        // Language 0x0407 and code page 0x04B0 give "040704b0"; the zero padding matters because
        // table names have eight digits.
        const QString wanted = QStringLiteral("%1%2")
                                   .arg(translation.Language, 4, 16, QLatin1Char('0'))
                                   .arg(translation.CodePage, 4, 16, QLatin1Char('0'));
        // Searched from the back, so the last of several tables with the same name wins; among the
        // entries below, the first match wins.
        for (auto it = Resource->StringTables.crbegin(); it != Resource->StringTables.crend(); ++it) {
            if (it->Name.compare(wanted, Qt::CaseInsensitive) == 0) {
                table = &*it;
                break;
            }
        }
    }

    for (const auto& [key, value] : table->Entries) {
        if (key.compare(Name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace Kronel

QString GetProgramVersion(int Parts)
{
    // Checked before the call so that the resource is not loaded for nothing.
    if (Parts <= 0)
        return {};
    return Kronel::ProgramVersionFrom(Kronel::LoadProgramVersionResource(), Parts);
}

QString GetVersionValue(const QString& Name)
{
    return Kronel::VersionValueFrom(Kronel::LoadProgramVersionResource(), Name);
}
