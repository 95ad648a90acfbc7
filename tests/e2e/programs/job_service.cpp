// A Windows service that runs one job, as a deployment agent does, for the end-to-end tests. Run as
// "job_service.exe <service name>", it takes from HKLM\SYSTEM\CurrentControlSet\Services\<name>\Parameters
//     CommandLine   (REG_SZ)    the command line to start
//     Directory     (REG_SZ)    the job's current directory
//     TimeoutMs     (REG_DWORD) how long the job may run; then it is ended
// starts the command line, waits for it at most that long, writes what became of it to
// C:\e2e\<name>.result, and stops itself. The result file holds one line:
//     station=<0|1> exit=<exit code>      the job ended (station: its window station is visible)
//     station=<0|1> timeout               the job was still running at its time limit, and was ended
//     station=<0|1> not started <error>   CreateProcess failed
//
// "job_service.exe box" is a job of its own: it shows a message box and exits with 0 once the box is
// closed.
#include <windows.h>

#include <stdio.h>
#include <string.h>

static char g_name[256];
static SERVICE_STATUS_HANDLE g_statusHandle;

static void Report(DWORD state)
{
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    SetServiceStatus(g_statusHandle, &status);
}

static DWORD WINAPI Handler(DWORD control, DWORD, void*, void*)
{
    return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

// One value of the Parameters key; false when it is missing or of another type.
static bool Parameter(const char* value, DWORD type, void* data, DWORD size)
{
    char path[512];
    snprintf(path, sizeof path, "SYSTEM\\CurrentControlSet\\Services\\%s\\Parameters", g_name);
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD found = 0;
    bool read =
        RegQueryValueExA(key, value, NULL, &found, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS && found == type;
    RegCloseKey(key);
    return read;
}

// Runs the job and says what became of it, into result.
static void RunJob(char* result, size_t size)
{
    // A service is always in its window station; under Wine its children inherit that station only
    // once the service has asked for it, so ask before the job starts.
    USEROBJECTFLAGS flags = {};
    GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, NULL);
    int visible = (flags.dwFlags & WSF_VISIBLE) != 0;

    char commandLine[2048] = "";
    char directory[MAX_PATH] = "";
    DWORD timeoutMs = 0;
    if (!Parameter("CommandLine", REG_SZ, commandLine, sizeof commandLine - 1) ||
        !Parameter("Directory", REG_SZ, directory, sizeof directory - 1) ||
        !Parameter("TimeoutMs", REG_DWORD, &timeoutMs, sizeof timeoutMs)) {
        snprintf(result, size, "station=%d no job\n", visible);
        return;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, directory, &startup, &process)) {
        DWORD error = GetLastError();
        snprintf(result, size, "station=%d not started %lu\n", visible, error);
        return;
    }
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        snprintf(result, size, "station=%d exit=%lu\n", visible, exitCode);
    } else {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
        snprintf(result, size, "station=%d timeout\n", visible);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

static void WINAPI ServiceMain(DWORD, LPSTR*)
{
    g_statusHandle = RegisterServiceCtrlHandlerExA(g_name, Handler, NULL);
    if (!g_statusHandle) return;
    Report(SERVICE_RUNNING);
    char result[256];
    RunJob(result, sizeof result);
    char path[MAX_PATH];
    snprintf(path, sizeof path, "C:\\e2e\\%s.result", g_name);
    FILE* file = fopen(path, "wb");
    if (file) {
        fputs(result, file);
        fclose(file);
    }
    Report(SERVICE_STOPPED);
}

int main(int argc, char* argv[])
{
    if (argc == 2 && strcmp(argv[1], "box") == 0) {
        MessageBoxA(NULL, "A job's dialog", "job_service", MB_OK);
        return 0;
    }
    if (argc < 2) return 2;
    snprintf(g_name, sizeof g_name, "%s", argv[1]);
    SERVICE_TABLE_ENTRYA table[] = {{g_name, ServiceMain}, {NULL, NULL}};
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
