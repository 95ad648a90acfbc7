// Stops and starts the product's Windows services around the setup, waiting while they are pending.
#ifndef INSTALLER_SERVICE_CONTROL_H
#define INSTALLER_SERVICE_CONTROL_H

#include "common/output.h"

// Only kServiceControlFailed stops an install: a service not opened leaves nothing for the setup to trip over.
// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum [[nodiscard]] ServiceResult {
    kServiceOperationDone = 0,     // ran to its end, in whatever state (see ServiceOutcome)
    kServiceControlFailed = -1,    // no manager, a failed status query before polling, or the request refused
    kServiceNotOpened = -2,        // the service could not be opened: not installed, or access denied
    kServiceManagerNotClosed = -3, // ran to its end, but the manager's handle would not close
};
// clang-format on

// Beside the result: what the caller tells the user, and which services a run that gives up restarts.
struct ServiceOutcome {
    bool inWantedState; // at the end: stopped for a stop, running for a start
    bool stopAccepted;  // a stop only: this call's stop was accepted, even if the service then did not stop
};

// Asks for the change and polls while pending, logging every step; fills outcome when not null.
[[nodiscard]] ServiceResult StopNamedService(Output& output, const char* serviceName, ServiceOutcome* outcome);
[[nodiscard]] ServiceResult StartNamedService(Output& output, const char* serviceName, ServiceOutcome* outcome);

#endif
