// A Windows service for the end-to-end tests, run as "test_service.exe <service name>". Its
// behaviour comes from DWORD values under HKLM\SYSTEM\CurrentControlSet\Services\<name>\Parameters,
// each 0 when missing:
//     StartPendingMs, StopPendingMs   how long it stays start pending and stop pending
//     WaitHint                        the wait hint it reports while pending
//     CheckpointEveryMs               while pending, it raises its checkpoint this often (0: never)
//     RefuseStop                      non-zero: stop is not among the controls it accepts while running
//                                     (read again every 100 ms, so that a test can lift it)
#include <windows.h>

#include <stdio.h>

static char g_name[256];
static SERVICE_STATUS_HANDLE g_statusHandle;
static SERVICE_STATUS g_status;
static HANDLE g_stopRequested;
static CRITICAL_SECTION g_reporting; // keeps a running report from overtaking the stop-pending one

static DWORD Setting(const char* value)
{
    char path[512];
    snprintf(path, sizeof path, "SYSTEM\\CurrentControlSet\\Services\\%s\\Parameters", g_name);
    DWORD data = 0;
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegQueryValueExA(key, value, NULL, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        data = 0;
    RegCloseKey(key);
    return data;
}

static void Report(DWORD state, DWORD checkPoint, DWORD waitHint, DWORD controlsAccepted = 0)
{
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    g_status.dwControlsAccepted = controlsAccepted;
    g_status.dwWin32ExitCode = NO_ERROR;
    g_status.dwCheckPoint = checkPoint;
    g_status.dwWaitHint = waitHint;
    SetServiceStatus(g_statusHandle, &g_status);
}

// Stays in the pending state for pendingMs, raising the checkpoint as the settings say.
static void StayPending(DWORD state, DWORD firstCheckPoint, DWORD pendingMs)
{
    DWORD waitHint = Setting("WaitHint");
    DWORD every = Setting("CheckpointEveryMs");
    DWORD checkPoint = firstCheckPoint;
    Report(state, checkPoint, waitHint);
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= pendingMs) break;
        DWORD step = every ? every : 50;
        Sleep(step < pendingMs - elapsed ? step : pendingMs - elapsed);
        if (every) Report(state, ++checkPoint, waitHint);
    }
}

static DWORD WINAPI Handler(DWORD control, DWORD, void*, void*)
{
    if (control == SERVICE_CONTROL_INTERROGATE) return NO_ERROR;
    if (control != SERVICE_CONTROL_STOP) return ERROR_CALL_NOT_IMPLEMENTED;
    // Stop pending before the request returns, as a service that takes its time should say.
    EnterCriticalSection(&g_reporting);
    Report(SERVICE_STOP_PENDING, 1, Setting("WaitHint"));
    SetEvent(g_stopRequested);
    LeaveCriticalSection(&g_reporting);
    return NO_ERROR;
}

static void WINAPI ServiceMain(DWORD, LPSTR*)
{
    g_statusHandle = RegisterServiceCtrlHandlerExA(g_name, Handler, NULL);
    if (!g_statusHandle) return;
    StayPending(SERVICE_START_PENDING, 1, Setting("StartPendingMs"));
    for (;;) {
        EnterCriticalSection(&g_reporting);
        bool stopping = WaitForSingleObject(g_stopRequested, 0) == WAIT_OBJECT_0;
        if (!stopping) Report(SERVICE_RUNNING, 0, 0, Setting("RefuseStop") ? 0 : SERVICE_ACCEPT_STOP);
        LeaveCriticalSection(&g_reporting);
        if (stopping || WaitForSingleObject(g_stopRequested, 100) == WAIT_OBJECT_0) break;
    }
    StayPending(SERVICE_STOP_PENDING, 1, Setting("StopPendingMs"));
    Report(SERVICE_STOPPED, 0, 0);
}

int main(int argc, char* argv[])
{
    if (argc < 2) return 2;
    snprintf(g_name, sizeof g_name, "%s", argv[1]);
    g_stopRequested = CreateEventA(NULL, TRUE, FALSE, NULL);
    InitializeCriticalSection(&g_reporting);
    SERVICE_TABLE_ENTRYA table[] = {{g_name, ServiceMain}, {NULL, NULL}};
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
