#pragma once
// The progress bar of a long run on standard error, and the Ctrl+C that stops it.

#include <QElapsedTimer>
#include <QString>

namespace Kronel::Cli {

class Progress
{
  public:
    // Shows nothing when quiet or when standard error is no terminal.
    explicit Progress(bool quiet);
    ~Progress() { Clear(); }

    // While a folder tree is walked: how many entries were found. False after Ctrl+C.
    bool Found(int found);
    // After each entry of the run. False after Ctrl+C: the run stops after this entry.
    bool Step(int done, int total);
    // Removes the bar before the summary is written.
    void Clear();

  private:
    bool Due();
    // Columns a line may take.
    int Room() const;
    // The line cut to the terminal's width, over the one before.
    void Draw(const QString& line);

    bool m_enabled = false;
    bool m_shown = false;
    QElapsedTimer m_started;
    qint64 m_lastDraw = 0;
    int m_columns = 80;
};

} // namespace Kronel::Cli
