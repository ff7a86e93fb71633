#include "filelist/RowText.h"

#include "filetime/StampText.h"

#include <QLocale>
#include <optional>

namespace Kronel {

namespace {

// Separators of the default locale, looked up again only when the default changes.
struct LocaleSeparators
{
    QLocale locale;
    QString group;
    QString time;
};

QString timeSeparatorOf(const QLocale& locale)
{
    // Whatever stands between the hour and the minute field of the short time format: QLocale
    // offers no call for the time separator itself.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H')
        ++i;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H'))
        ++i;
    QString separator;
    for (; i < format.size() && format[i] != u'm'; ++i) {
        if (format[i] != u'\'')
            separator += format[i];
    }
    for (const QChar c : separator) {
        if (c.isLetterOrNumber())
            return QStringLiteral(":");
    }
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}

const LocaleSeparators& separators()
{
    static thread_local std::optional<LocaleSeparators> cached;
    const QLocale current;
    if (!cached || cached->locale != current)
        cached = LocaleSeparators{current, current.groupSeparator(), timeSeparatorOf(current)};
    return *cached;
}

// The local calendar fields that a time text shows, or nothing when there is no text.
bool shownFields(FILETIME ft, SYSTEMTIME& fields)
{
    TDateTime value = 0;
    if (!FileTimeToLocalDateTime(ft, value))
        return false;
    fields = DateTimeToFields(value);
    return true;
}

qint64 shownSeconds(const SYSTEMTIME& f)
{
    return ((((qint64(f.wYear) * 100 + f.wMonth) * 100 + f.wDay) * 100 + f.wHour) * 100 + f.wMinute) * 100 +
           f.wSecond;
}

} // namespace

QString FormatSizeKB(qint64 size)
{
    if (size <= 0)
        return QStringLiteral("0 KB");
    if (size <= 1024)
        return QStringLiteral("1 KB");
    // Groups of three in every locale, as the list always had them; QLocale::toString would group
    // some locales otherwise (Indian: 1,00,000).
    const QString digits = QString::number(size / 1024);
    const QString& group = separators().group;
    QString text;
    text.reserve(digits.size() + digits.size() / 3 * group.size() + 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += group;
        text += digits[i];
    }
    text += QLatin1String(" KB");
    return text;
}

QString FileTimeText(FILETIME ft)
{
    SYSTEMTIME fields;
    if (!shownFields(ft, fields))
        return {};
    return DateTimeText(fields, separators().time);
}

bool FileTimeTextOrder(FILETIME ft, qint64& order)
{
    SYSTEMTIME fields;
    if (!shownFields(ft, fields))
        return false;
    order = shownSeconds(fields);
    return true;
}

} // namespace Kronel
