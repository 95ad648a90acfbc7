// When to look again at a pending service, and when to give up: decisions only, the caller waits.
#ifndef INSTALLER_SERVICE_WAIT_H
#define INSTALLER_SERVICE_WAIT_H

#include "platform/os.h"

// The wait for one pending service: since when it has made no progress, and its last checkpoint.
struct PendingServiceWait {
    OsDword startTick;
    OsDword lastCheckPoint;
};

void BeginPendingServiceWait(PendingServiceWait* wait, OsDword tick, OsDword checkPoint);

// A tenth of the wait hint, within 1000 to 10000 ms.
[[nodiscard]] OsDword PendingServicePollInterval(OsDword waitHint);

// A checkpoint above the last is progress and restarts the allowance of waitHint ms; without progress
// the wait ends once more than waitHint ms have passed (across a tick-count wrap too). False: over.
[[nodiscard]] bool ContinuePendingServiceWait(PendingServiceWait* wait, OsDword tick, OsDword checkPoint,
                                              OsDword waitHint);

#endif
