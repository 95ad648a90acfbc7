// Stops and starts the product's Windows services around the setup, waiting while they are pending.
#ifndef INSTALLER_SERVICE_CONTROL_H
#define INSTALLER_SERVICE_CONTROL_H

#include "common/output.h"

// What an operation returns. Only kServiceControlFailed stops an install: a service that cannot be
// opened leaves nothing running for the setup to trip over.
enum [[nodiscard]] ServiceResult {
    kServiceOperationDone = 0,     // ran to its end, whatever state the service reached (see ServiceOutcome)
    kServiceControlFailed = -1,    // the manager could not be opened, a status query before polling failed
                                   // or the request was refused
    kServiceNotOpened = -2,        // the service could not be opened: not installed, or access denied
    kServiceManagerNotClosed = -3, // ran to its end, but the manager's handle would not close
};

// What an operation did to its service, beside its result: what the caller tells the user, and
// which services a run that gives up starts again.
struct ServiceOutcome {
    bool inWantedState; // when the operation ended the service was stopped (for a stop) or running (a start)
    bool stopAccepted;  // a stop only: this call sent the stop request and the service accepted it, even
                        // when it then did not reach the stopped state or its status could not be read
};

// Each asks the Service Control Manager for the change and polls the service while it is pending,
// logging every step, and fills outcome (when not null).
[[nodiscard]] ServiceResult StopNamedService(Output& output, const char* serviceName, ServiceOutcome* outcome);
[[nodiscard]] ServiceResult StartNamedService(Output& output, const char* serviceName, ServiceOutcome* outcome);

#endif
