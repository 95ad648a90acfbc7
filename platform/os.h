// The seam between the programs and the operating system: every OS call they make, shaped like the
// Win32 call it stands for (arguments, results, error codes). platform/win32/ implements it on Win32
// (OsReadRawSmbiosTables: see there), tests/fake/ on an in-memory Windows machine. It includes no
// Windows header: its own handle types, and constants with Windows' values.
#ifndef PLATFORM_OS_H
#define PLATFORM_OS_H

#include <stddef.h>
#include <stdint.h>

typedef uint32_t OsDword;

// ---- Error codes (winerror.h) ----
enum {
    OS_ERROR_SUCCESS = 0,
    OS_ERROR_FILE_NOT_FOUND = 2,
    OS_ERROR_PATH_NOT_FOUND = 3,
    OS_ERROR_ACCESS_DENIED = 5,
    OS_ERROR_INVALID_HANDLE = 6,
    OS_ERROR_NOT_ENOUGH_MEMORY = 8,
    OS_ERROR_INVALID_PARAMETER = 87,
    OS_ERROR_MORE_DATA = 234,
    OS_ERROR_NO_MORE_ITEMS = 259,
    OS_ERROR_SERVICE_REQUEST_TIMEOUT = 1053,
    OS_ERROR_INVALID_SERVICE_CONTROL = 1052,
    OS_ERROR_SERVICE_DOES_NOT_EXIST = 1060,
    OS_ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061,
    OS_ERROR_SERVICE_ALREADY_RUNNING = 1056
};

// ---- Local time (GetLocalTime) ----
struct OsSystemTime {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
void OsGetLocalTime(OsSystemTime* time);

// ---- Directories ----
// GetCurrentDirectoryA: the length written (no NUL), the size needed if too small, or 0 on failure.
[[nodiscard]] OsDword OsGetCurrentDirectory(OsDword size, char* buffer);
// GetSystemWindowsDirectoryA: never from the environment, nor a terminal-server user's own; as above.
[[nodiscard]] OsDword OsGetSystemWindowsDirectory(char* buffer, OsDword size);
// GetShortPathNameA: results as above.
[[nodiscard]] OsDword OsGetShortPathName(const char* longPath, char* shortPath, OsDword size);

// ---- Files (MoveFileExA, CopyFileA) ----
enum { OS_MOVEFILE_DELAY_UNTIL_REBOOT = 0x4 };
[[nodiscard]] int OsMoveFileEx(const char* existingFile, const char* newFile, OsDword flags);  // nonzero: success
[[nodiscard]] int OsCopyFile(const char* existingFile, const char* newFile, int failIfExists); // nonzero: success

// ---- Log files (CreateFileA, WriteFile, CloseHandle) ----
// Appends to path (created when missing) with one FILE_APPEND_DATA write, so the bytes land whole at
// the end even while other processes append. 0 when it cannot be opened or the write fails or falls
// short (a full disk), which may leave part of the bytes.
[[nodiscard]] int OsAppendToFile(const char* path, const char* data, size_t length);

// ---- Standard output (the C runtime's stdout) ----
void OsWriteStdout(const char* data, size_t length);

// ---- Message boxes (MessageBoxA) ----
enum { OS_MB_OK = 0x0, OS_MB_ICONERROR = 0x10, OS_MB_ICONINFORMATION = 0x40, OS_IDOK = 1 };
[[nodiscard]] int OsMessageBox(void* owner, const char* text, const char* caption, unsigned type);

// ---- Who sees a dialog, and the last error (GetLastError) ----
// Nonzero when a person can see a dialog: a visible window station and, from Vista on, not session 0.
// There no one closes a message box, which then never returns.
[[nodiscard]] int OsCanShowDialog(void);
// The calling thread's last error, as the failed call that returned 0 left it.
[[nodiscard]] OsDword OsGetLastError(void);
enum { OS_ERROR_FILENAME_EXCED_RANGE = 206 }; // what CreateProcessA says of a command line too long

typedef struct OsHandleTag* OsHandle; // a process, thread or mutex (CloseHandle)

// ---- Files by name (GetFileAttributesA) ----
enum { OS_INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu, OS_FILE_ATTRIBUTE_DIRECTORY = 0x10 };
// The file's attributes, or OS_INVALID_FILE_ATTRIBUTES when there is no such file or directory.
[[nodiscard]] OsDword OsGetFileAttributes(const char* path);

// ---- Named mutexes (CreateMutexA, OpenMutexA) ----
enum { OS_ERROR_ALREADY_EXISTS = 183 };
// CreateMutexA, no security attributes or initial owner. An existing mutex gives its handle and last error
// OS_ERROR_ALREADY_EXISTS, or, made by another account, null and OS_ERROR_ACCESS_DENIED.
[[nodiscard]] OsHandle OsCreateMutex(const char* name);
// OpenMutexA for SYNCHRONIZE, not inherited: null when it fails (OS_ERROR_FILE_NOT_FOUND: no such mutex).
[[nodiscard]] OsHandle OsOpenMutex(const char* name);

// ---- The program's own version (its version resource) ----
// The running program's file version, "1.0.0.0"; nonzero when it was read and fits text.
[[nodiscard]] int OsGetProgramVersion(char* text, size_t size);

// ---- Registry (RegOpenKeyExA, RegQueryValueExA, RegEnumKeyExA, RegEnumValueA, RegCloseKey) ----
typedef struct OsKeyTag* OsKey;
#define OS_HKEY_LOCAL_MACHINE ((OsKey)(uintptr_t)0x80000002u)
enum { OS_KEY_READ = 0x20019, OS_KEY_WOW64_64KEY = 0x0100, OS_KEY_WOW64_32KEY = 0x0200 };
enum { OS_REG_NONE = 0, OS_REG_SZ = 1, OS_REG_EXPAND_SZ = 2, OS_REG_BINARY = 3, OS_REG_DWORD = 4, OS_REG_MULTI_SZ = 7 };
[[nodiscard]] long OsRegOpenKeyEx(OsKey root, const char* subKey, OsDword options, OsDword access, OsKey* result);
// type and data may be null; size is in and out, as RegQueryValueExA has it.
[[nodiscard]] long OsRegQueryValueEx(OsKey key, const char* valueName, OsDword* type, uint8_t* data, OsDword* size);
// No class, type, data or time asked. nameSize is in characters, with the NUL going in, without it out.
[[nodiscard]] long OsRegEnumKeyEx(OsKey key, OsDword index, char* name, OsDword* nameSize);
[[nodiscard]] long OsRegEnumValue(OsKey key, OsDword index, char* name, OsDword* nameSize);
[[nodiscard]] long OsRegCloseKey(OsKey key);

// ---- Processes (CreateProcessA, WaitForSingleObject, GetExitCodeProcess, CloseHandle) ----
struct OsProcessInformation {
    OsHandle hProcess;
    OsHandle hThread;
    OsDword dwProcessId;
    OsDword dwThreadId;
};
enum {
    OS_CREATE_NO_WINDOW = 0x08000000,
    OS_INFINITE = 0xFFFFFFFFu,
    OS_WAIT_OBJECT_0 = 0,
    OS_WAIT_FAILED = 0xFFFFFFFFu
};
// CreateProcessA: no application name or security attributes, nothing inherited, the parent's
// environment, an empty STARTUPINFOA; commandLine may be changed in place. Nonzero: success.
[[nodiscard]] int OsCreateProcess(char* commandLine, OsDword creationFlags, const char* currentDirectory,
                                  OsProcessInformation* processInformation);
[[nodiscard]] OsDword OsWaitForSingleObject(OsHandle handle, OsDword milliseconds);
[[nodiscard]] int OsGetExitCodeProcess(OsHandle process, OsDword* exitCode); // nonzero: success
[[nodiscard]] int OsCloseHandle(OsHandle handle);                            // nonzero: success

// ---- Service Control Manager ----
typedef struct OsScHandleTag* OsScHandle;
struct OsServiceStatus {
    OsDword dwServiceType;
    OsDword dwCurrentState;
    OsDword dwControlsAccepted;
    OsDword dwWin32ExitCode;
    OsDword dwServiceSpecificExitCode;
    OsDword dwCheckPoint;
    OsDword dwWaitHint;
};
enum {
    OS_SC_MANAGER_ALL_ACCESS = 0xF003F,
    OS_SERVICE_ALL_ACCESS = 0xF01FF,
    OS_SERVICE_CONTROL_STOP = 0x1,
    OS_SERVICE_STOPPED = 1,
    OS_SERVICE_START_PENDING = 2,
    OS_SERVICE_STOP_PENDING = 3,
    OS_SERVICE_RUNNING = 4
};
[[nodiscard]] OsScHandle OsOpenSCManager(const char* machineName, const char* databaseName, OsDword access);
[[nodiscard]] OsScHandle OsOpenService(OsScHandle manager, const char* serviceName, OsDword access);
[[nodiscard]] int OsQueryServiceStatus(OsScHandle service, OsServiceStatus* status); // nonzero: success
[[nodiscard]] int OsStartService(OsScHandle service, OsDword argumentCount, const char** arguments);
[[nodiscard]] int OsControlService(OsScHandle service, OsDword control, OsServiceStatus* status);
[[nodiscard]] int OsCloseServiceHandle(OsScHandle handle);

// ---- Time (GetTickCount, Sleep) ----
[[nodiscard]] OsDword OsGetTickCount(void);
void OsSleep(OsDword milliseconds);

// ---- Raw SMBIOS tables (WMI) ----
// Not one Win32 call: implemented in installer/wmi/smbios_tables_win32.cpp, beside the COM scope and
// WMI connection it needs, yet only plain C crosses the seam. A table is read byte by byte, as
// SafeArrayGetUBound and SafeArrayGetElement read a SAFEARRAY; both return 0 (S_OK) on success.
struct OsByteSource {
    long (*getUpperBound)(const void* context, long* upperBound);
    long (*getElement)(const void* context, long index, uint8_t* value);
    const void* context;
};
typedef void (*OsSmbiosTableVisitor)(const OsByteSource* table, void* visitorContext);
// Hands the "SMBiosData" array of each MSSmBios_RawSMBiosTables instance in root\wmi to visit, skipping
// one that is no byte array. Returns the first failing HRESULT, else the last Next's (WBEM_S_FALSE, 1).
[[nodiscard]] long OsReadRawSmbiosTables(OsSmbiosTableVisitor visit, void* visitorContext);

// ---- DLL search (SetDefaultDllDirectories, else SetDllDirectoryA) ----
// DLLs from the system directory only, never from the program's folder or the current directory,
// where anyone who can write could plant one. Without SetDefaultDllDirectories (Vista, 7 without its
// update) only the current directory leaves the search.
void OsLimitDllSearchToSystemDirectory(void);

#endif
