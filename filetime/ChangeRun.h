#pragma once
// One run of the change command over a list of entries, without any window.

#include "filetime/DateTime.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace Kronel {

struct ShiftAmounts
{
    int years = 0;
    int months = 0;
    int weeks = 0;
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

struct ChangeRequest
{
    enum Mode
    {
        Absolute,
        Shift
    };
    Mode mode = Absolute;
    TDateTime value = 0; // Absolute: local date and time
    ShiftAmounts shift;  // Shift
    bool creation = true;
    bool lastAccess = true;
    bool lastWrite = true;
};

struct ChangeOutcome
{
    int failed = 0;         // entries the engine could not change
    int processed = 0;      // entries tried
    bool cancelled = false; // stopped by the progress callback before the end
};

// Told after each entry how many are done out of how many; returning false stops the run there.
using ChangeProgressFn = std::function<bool(int done, int total)>;

// Applies the request to every path in order. A failing entry is counted and the run goes on.
ChangeOutcome RunChange(const QList<QByteArray>& paths, const ChangeRequest& request,
                        const ChangeProgressFn& progress = {});

} // namespace Kronel
