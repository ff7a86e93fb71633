#include "filetime/LocalTime.h"

namespace Kronel {

bool LocalToUtc(qint64 localSeconds, qint64& utcSeconds)
{
    // Zone offsets stay within a day, so the instant lies within a day of the local count read as
    // UTC. The offsets at both ends of that window and around the first guess are the candidates;
    // a candidate fits when the zone really has that offset at the instant it gives.
    constexpr qint64 day = 86'400;
    int before = 0, after = 0, guess = 0, second = 0;
    if (!LocalOffsetAt(localSeconds - day, before) || !LocalOffsetAt(localSeconds + day, after) ||
        !LocalOffsetAt(localSeconds, guess) || !LocalOffsetAt(localSeconds - guess, second))
        return false;
    bool found = false;
    qint64 best = 0;
    for (const int candidate : {before, after, guess, second}) {
        const qint64 instant = localSeconds - candidate;
        int actual = 0;
        if (!LocalOffsetAt(instant, actual) || actual != candidate)
            continue;
        if (!found || instant < best)
            best = instant;
        found = true;
    }
    if (!found)
        best = localSeconds - before; // in a gap
    utcSeconds = best;
    return true;
}

} // namespace Kronel
