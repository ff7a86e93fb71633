#pragma once
// Journals the tests lay into a history folder, as runs leave them there.

#include "journal/History.h"
#include "journal/JournalFormat.h"

#include <QDir>
#include <QFile>

// A finished run over folder, started 24.12.2023 18:30:00 in Berlin, whose journal alone is over the
// history's size limit: kept while it is the newest run, given up by the next. The file is sparse and
// takes no room on the disk. Its path, or empty where it could not be made.
inline QString AddBigRun(const QString& history, const QByteArray& folder)
{
    Kronel::JournalHeader h;
    h.mode = Kronel::JournalHeader::Shift;
    h.startMs = 1703439000123;
    h.shift.hours = 1;
    h.folder = folder;
    const QString path = history + QStringLiteral("/20231224-173000-123-1") + Kronel::JournalSuffix;
    QFile journal(path);
    if (!QDir().mkpath(history) || !journal.open(QIODevice::WriteOnly))
        return {};
    const QByteArray bytes = Kronel::EncodeJournalStart() + Kronel::EncodeHeader(h) +
                             Kronel::EncodeClosing(Kronel::JournalClosing{});
    if (journal.write(bytes) != bytes.size() || !journal.resize(Kronel::HistoryMaxBytes + 1))
        return {};
    return path;
}
