// When to look again at a service that is starting or stopping, and when to stop waiting for it.
// Decisions only: the caller sleeps, reads the tick count and queries the service.
#ifndef INSTALLER_SERVICE_WAIT_H
#define INSTALLER_SERVICE_WAIT_H

#include "platform/os.h"

// The wait for one pending service: since when it has made no progress, and its last checkpoint.
struct PendingServiceWait {
    OsDword startTick;
    OsDword lastCheckPoint;
};

void BeginPendingServiceWait(PendingServiceWait* wait, OsDword tick, OsDword checkPoint);

// The sleep before the next look: a tenth of the service's wait hint, at least 1000 ms and at most
// 10000 ms.
[[nodiscard]] OsDword PendingServicePollInterval(OsDword waitHint);

// Takes in a fresh status. A checkpoint above the last one is progress and starts the allowance of
// waitHint milliseconds again; without progress, the wait is over once more than waitHint
// milliseconds have passed since the last progress (the tick count may wrap meanwhile). Returns true
// to go on waiting, false when the wait is over.
[[nodiscard]] bool ContinuePendingServiceWait(PendingServiceWait* wait, OsDword tick, OsDword checkPoint, OsDword waitHint);

#endif
