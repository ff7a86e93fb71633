#pragma once
// Platform layer: where the journals of the change runs are kept.
// HistoryFolder_unix.cpp ($XDG_STATE_HOME) and HistoryFolder_win.cpp (%LOCALAPPDATA%).

#include <QString>

namespace Kronel {

// The folder "Telvar/Kronel/Verlauf" below the user's state folder; not created here.
QString HistoryFolder();
// Creates folder with its parents; false with the reason in error, in the user's words.
bool MakeHistoryFolder(const QString& folder, QString& error);

} // namespace Kronel
