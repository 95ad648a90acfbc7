#include "installer/service_control.h"

#include "common/text.h"
#include "installer/service_wait.h"
#include "platform/os.h"
#include "platform/scoped_handle.h"

static const char kOpenManagerFailed[] = "Failed to open a handle to the SC Manager Database";
static const char kQueryFailed[] = "Failed to query the service status";
static const char kCloseManagerFailed[] = "Failed to close a handle to the SC Manager Database";
// For a start refused and one that never reached running: the run sequence's own line tells which.
static const char kStartFailed[] = "Failed to start service";

// On failure the record keeps the last status read.
[[nodiscard]] static bool QueryStatus(OsScHandle service, OsServiceStatus* status)
{
    OsServiceStatus fresh;
    if (!OsQueryServiceStatus(service, &fresh)) return false;
    *status = fresh;
    return true;
}

// Polls while pending, until the state changes, progress stalls past the wait hint or a query fails.
static void WaitWhilePending(OsScHandle service, OsDword pendingState, OsServiceStatus* status)
{
    PendingServiceWait wait;
    BeginPendingServiceWait(&wait, OsGetTickCount(), status->dwCheckPoint);
    while (status->dwCurrentState == pendingState) {
        OsSleep(PendingServicePollInterval(status->dwWaitHint));
        if (!QueryStatus(service, status)) break;
        if (!ContinuePendingServiceWait(&wait, OsGetTickCount(), status->dwCheckPoint, status->dwWaitHint)) break;
    }
}

// The service's first. A manager handle that will not close has its own result, which lets the
// install go on: the work is done.
[[nodiscard]] static ServiceResult CloseAtEnd(Output& output, ScopedServiceHandle* service,
                                              ScopedServiceHandle* manager)
{
    (void)service->Close(); // nothing is left to do with the service, whatever the close says
    if (!manager->Close()) {
        output.Log(kCloseManagerFailed);
        return kServiceManagerNotClosed;
    }
    return kServiceOperationDone;
}

// Fails when the status cannot be read or the stop is refused; outcome tells acceptance and state.
[[nodiscard]] static ServiceResult StopOpenedService(Output& output, OsScHandle service, const char* serviceName,
                                                     ServiceOutcome* outcome)
{
    OsServiceStatus status;
    if (!QueryStatus(service, &status)) {
        output.Log(kQueryFailed);
        return kServiceControlFailed;
    }
    if (status.dwCurrentState == OS_SERVICE_STOPPED) {
        output.Format({Channel::kConsole, Channel::kLog}, "The %s service is already stopped", serviceName);
        outcome->inWantedState = true;
        return kServiceOperationDone;
    }
    if (!OsControlService(service, OS_SERVICE_CONTROL_STOP, &status)) {
        output.Log("Failed to send the control value to the service");
        return kServiceControlFailed;
    }
    outcome->stopAccepted = true;
    if (!QueryStatus(service, &status)) {
        output.Log(kQueryFailed);
        return kServiceControlFailed;
    }
    WaitWhilePending(service, OS_SERVICE_STOP_PENDING, &status);
    outcome->inWantedState = status.dwCurrentState == OS_SERVICE_STOPPED;
    output.Format({Channel::kConsole, Channel::kLog},
                  outcome->inWantedState ? "Successfully stopped the %s service" : "Failed to stop the %s service",
                  serviceName);
    return kServiceOperationDone;
}

// Fails when the status cannot be read or the start is refused; outcome tells whether it runs.
[[nodiscard]] static ServiceResult StartOpenedService(Output& output, OsScHandle service, const char*,
                                                      ServiceOutcome* outcome)
{
    OsServiceStatus status;
    if (!QueryStatus(service, &status)) {
        output.Log(kQueryFailed);
        return kServiceControlFailed;
    }
    const char* message = "The service is already running";
    if (status.dwCurrentState != OS_SERVICE_RUNNING) {
        if (!OsStartService(service, 0, nullptr)) {
            output.Log(kStartFailed);
            return kServiceControlFailed;
        }
        if (!QueryStatus(service, &status)) {
            output.Log(kQueryFailed);
            return kServiceControlFailed;
        }
        WaitWhilePending(service, OS_SERVICE_START_PENDING, &status);
        message = status.dwCurrentState == OS_SERVICE_RUNNING ? "Successfully started service" : kStartFailed;
    }
    outcome->inWantedState = status.dwCurrentState == OS_SERVICE_RUNNING;
    output.Write({Channel::kLog, Channel::kConsole}, message);
    return kServiceOperationDone;
}

// What a stop or a start does once its service is open: done, or failed.
typedef ServiceResult (*OpenedServiceOperation)(Output& output, OsScHandle service, const char* serviceName,
                                                ServiceOutcome* outcome);

// Opens the manager and the service, runs operate and closes both: failed when the manager cannot be
// opened or operate fails, not opened (notOpened logged) without the service, or manager not closed.
[[nodiscard]] static ServiceResult OperateOnService(Output& output, const char* serviceName, const char* notOpened,
                                                    OpenedServiceOperation operate, ServiceOutcome* outcome)
{
    ScopedServiceHandle manager(OsOpenSCManager(nullptr, nullptr, OS_SC_MANAGER_ALL_ACCESS));
    if (!manager.IsValid()) {
        output.Log(kOpenManagerFailed);
        return kServiceControlFailed;
    }
    // Its owner ends before the manager's: an operation that ends early closes the service first too.
    ScopedServiceHandle service(OsOpenService(manager.Get(), serviceName, OS_SERVICE_ALL_ACCESS));
    if (!service.IsValid()) {
        output.Log(notOpened);
        return kServiceNotOpened;
    }
    if (operate(output, service.Get(), serviceName, outcome) != kServiceOperationDone) return kServiceControlFailed;
    return CloseAtEnd(output, &service, &manager);
}

ServiceResult StopNamedService(Output& output, const char* serviceName, ServiceOutcome* outcome)
{
    output.Format({Channel::kConsole, Channel::kLog}, "Attempting to STOP the %s service", serviceName);
    // Any failure to open it (not installed, access denied) is reported as not installed.
    char notOpened[kMessageSize];
    (void)FormatText(notOpened, sizeof notOpened, // cut to fit: still worth logging
                     "The %s service does not exist as an installed service", serviceName);
    ServiceOutcome found = {false, false};
    ServiceResult result = OperateOnService(output, serviceName, notOpened, StopOpenedService, &found);
    if (outcome) *outcome = found;
    return result;
}

ServiceResult StartNamedService(Output& output, const char* serviceName, ServiceOutcome* outcome)
{
    // Console only, as always: the run sequence logs its own line for the start.
    output.Format({Channel::kConsole}, "\nAttempting to START the %s service", serviceName);
    ServiceOutcome found = {false, false};
    ServiceResult result =
        OperateOnService(output, serviceName, "Failed to open a handle to the Service", StartOpenedService, &found);
    if (outcome) *outcome = found;
    return result;
}
