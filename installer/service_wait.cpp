/*
 * Tells a caller polling a pending service how long to sleep and whether to keep waiting; the
 * PendingServiceWait it keeps holds the tick of the last progress and the checkpoint seen then.
 */
#include "installer/service_wait.h"

static const OsDword kShortestPoll = 1000;
static const OsDword kLongestPoll = 10000;

void BeginPendingServiceWait(PendingServiceWait* wait, OsDword tick, OsDword checkPoint)
{
    wait->startTick = tick;
    wait->lastCheckPoint = checkPoint;
}

OsDword PendingServicePollInterval(OsDword waitHint)
{
    // A hint of 30000 ms gives 3000; one of 4000 gives 400, raised to 1000.
    OsDword interval = waitHint / 10;
    if (interval < kShortestPoll) return kShortestPoll;
    if (interval > kLongestPoll) return kLongestPoll;
    return interval;
}

bool ContinuePendingServiceWait(PendingServiceWait* wait, OsDword tick, OsDword checkPoint, OsDword waitHint)
{
    if (checkPoint > wait->lastCheckPoint) {
        BeginPendingServiceWait(wait, tick, checkPoint);
        return true;
    }
    // Unsigned: right across a wrap of the tick count.
    OsDword sinceProgress = tick - wait->startTick;
    return sinceProgress <= waitHint;
}
