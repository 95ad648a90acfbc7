#include "installer/service_control.h"

#include "common/output.h"
#include "common/text.h"
#include "installer/service_wait.h"
#include "platform/os.h"

static const char kOpenManagerFailed[] = "Failed to open a handle to the SC Manager Database";
static const char kQueryFailed[] = "Failed to query the service status";
static const char kCloseManagerFailed[] = "Failed to close a handle to the SC Manager Database";
static const char kStartFailed[] = "Failed to start service";

// Reads the service's status; on failure the record keeps the last status read.
static bool QueryStatus(OsScHandle service, OsServiceStatus* status)
{
    OsServiceStatus fresh;
    if (!OsQueryServiceStatus(service, &fresh)) return false;
    *status = fresh;
    return true;
}

// Polls the service while it stays in the pending state, until it leaves that state, stops making
// progress for longer than its wait hint, or can no longer be queried. The record then holds the
// last status read.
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

// Closes what an operation opened when it ends early: its result is decided already.
static void CloseEarly(OsScHandle service, OsScHandle manager)
{
    if (service) OsCloseServiceHandle(service);
    OsCloseServiceHandle(manager);
}

// Closes the handles of an operation that ran to its end: 0, or -2 when the manager's handle could
// not be closed.
static int CloseAtEnd(OsScHandle service, OsScHandle manager)
{
    OsCloseServiceHandle(service);
    if (!OsCloseServiceHandle(manager)) {
        WriteLog(kCloseManagerFailed);
        return -2;
    }
    return 0;
}

// Stops an opened service and reports how it ended: 0, or -1 when its status cannot be read or the
// stop request is refused. The outcome says whether the service took the request and is stopped.
static int StopOpenedService(OsScHandle service, const char* serviceName, ServiceOutcome* outcome)
{
    OsServiceStatus status;
    if (!QueryStatus(service, &status)) {
        WriteLog(kQueryFailed);
        return -1;
    }
    if (status.dwCurrentState == OS_SERVICE_STOPPED) {
        WriteFormatted(PrintAndLog, "The %s service is already stopped", serviceName);
        outcome->inWantedState = true;
        return 0;
    }
    if (!OsControlService(service, OS_SERVICE_CONTROL_STOP, &status)) {
        WriteLog("Failed to send the control value to the service");
        return -1;
    }
    outcome->stopAccepted = true;
    if (!QueryStatus(service, &status)) {
        WriteLog(kQueryFailed);
        return -1;
    }
    WaitWhilePending(service, OS_SERVICE_STOP_PENDING, &status);
    outcome->inWantedState = status.dwCurrentState == OS_SERVICE_STOPPED;
    WriteFormatted(PrintAndLog,
                   outcome->inWantedState ? "Successfully stopped the %s service" : "Failed to stop the %s service",
                   serviceName);
    return 0;
}

// Starts an opened service and reports how it ended: 0, or -1 when its status cannot be read or the
// start request is refused. The outcome says whether the service is running.
static int StartOpenedService(OsScHandle service, const char*, ServiceOutcome* outcome)
{
    OsServiceStatus status;
    if (!QueryStatus(service, &status)) {
        WriteLog(kQueryFailed);
        return -1;
    }
    const char* message = "The service is already running";
    if (status.dwCurrentState != OS_SERVICE_RUNNING) {
        if (!OsStartService(service, 0, nullptr)) {
            WriteLog(kStartFailed);
            return -1;
        }
        if (!QueryStatus(service, &status)) {
            WriteLog(kQueryFailed);
            return -1;
        }
        WaitWhilePending(service, OS_SERVICE_START_PENDING, &status);
        message = status.dwCurrentState == OS_SERVICE_RUNNING ? "Successfully started service" : kStartFailed;
    }
    outcome->inWantedState = status.dwCurrentState == OS_SERVICE_RUNNING;
    WriteLog(message);
    PrintMessage(message);
    return 0;
}

// What a stop or a start does once its service is open: 0, or -1 when the service control failed.
typedef int (*OpenedServiceOperation)(OsScHandle service, const char* serviceName, ServiceOutcome* outcome);

// Opens the Service Control Manager and the service, runs the operation and closes both, with the
// results both operations share: -1 when the manager cannot be opened or the operation failed, -2
// (after notOpened is logged) when the service cannot be opened or the manager's handle not closed.
static int OperateOnService(const char* serviceName, const char* notOpened, OpenedServiceOperation operate,
                            ServiceOutcome* outcome)
{
    OsScHandle manager = OsOpenSCManager(nullptr, nullptr, OS_SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        WriteLog(kOpenManagerFailed);
        return -1;
    }
    OsScHandle service = OsOpenService(manager, serviceName, OS_SERVICE_ALL_ACCESS);
    if (!service) {
        WriteLog(notOpened);
        CloseEarly(nullptr, manager);
        return -2;
    }
    outcome->opened = true;
    if (operate(service, serviceName, outcome) != 0) {
        CloseEarly(service, manager);
        return -1;
    }
    return CloseAtEnd(service, manager);
}

int StopNamedService(const char* serviceName, ServiceOutcome* outcome)
{
    WriteFormatted(PrintAndLog, "Attempting to STOP the %s service", serviceName);
    // Whatever the reason the service cannot be opened (not installed, access denied), it is
    // reported as not installed.
    char notOpened[kMessageSize];
    FormatText(notOpened, sizeof notOpened, "The %s service does not exist as an installed service", serviceName);
    ServiceOutcome found = {false, false, false};
    int result = OperateOnService(serviceName, notOpened, StopOpenedService, &found);
    if (outcome) *outcome = found;
    return result;
}

int StartNamedService(const char* serviceName, ServiceOutcome* outcome)
{
    WriteFormatted(PrintMessage, "\nAttempting to START the %s service", serviceName);
    ServiceOutcome found = {false, false, false};
    int result = OperateOnService(serviceName, "Failed to open a handle to the Service", StartOpenedService, &found);
    if (outcome) *outcome = found;
    return result;
}
