// The seam between the programs and the operating system.
//
// Every operating-system call the two programs make is declared here, shaped like the Win32 call it
// stands for: the same arguments in the same order, the same results and the same error codes. The
// Windows build implements it in platform/win32/ by forwarding each call to Win32, all but
// OsReadRawSmbiosTables (see there); the native test build implements it with an in-memory model of
// a Windows machine (tests/fake/).
//
// This header includes no Windows header. It declares its own handle types and the few constants
// the programs use, with the values Windows gives them.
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
// GetCurrentDirectoryA: the length written (no NUL), or the size needed when the buffer is too
// small, or 0 on failure.
[[nodiscard]] OsDword OsGetCurrentDirectory(OsDword size, char* buffer);
// GetSystemWindowsDirectoryA: the machine's own Windows directory, as the system reports it (never
// taken from the environment, and on a terminal server not a user's private one); as
// GetCurrentDirectoryA, but with the buffer first.
[[nodiscard]] OsDword OsGetSystemWindowsDirectory(char* buffer, OsDword size);
// GetShortPathNameA: the length written (no NUL), or the size needed when the buffer is too small,
// or 0 on failure.
[[nodiscard]] OsDword OsGetShortPathName(const char* longPath, char* shortPath, OsDword size);

// ---- Files (MoveFileExA, CopyFileA) ----
enum { OS_MOVEFILE_DELAY_UNTIL_REBOOT = 0x4 };
[[nodiscard]] int OsMoveFileEx(const char* existingFile, const char* newFile, OsDword flags);  // nonzero: success
[[nodiscard]] int OsCopyFile(const char* existingFile, const char* newFile, int failIfExists); // nonzero: success

// ---- Log files (CreateFileA, WriteFile, CloseHandle) ----
// Appends length bytes to the file at path, creating it when it is missing, with one write through a
// handle opened for appending only (FILE_APPEND_DATA, shared for reading and writing): the bytes land
// whole at the end of the file even while other processes append to it. Nonzero when every byte was
// written; 0 when the file could not be opened or the write failed or fell short (a full disk), which
// may leave part of the bytes at the end of the file.
[[nodiscard]] int OsAppendToFile(const char* path, const char* data, size_t length);

// ---- Standard output (the C runtime's stdout) ----
void OsWriteStdout(const char* data, size_t length);

// ---- Message boxes (MessageBoxA) ----
enum { OS_MB_OK = 0x0, OS_MB_ICONERROR = 0x10, OS_MB_ICONINFORMATION = 0x40, OS_IDOK = 1 };
[[nodiscard]] int OsMessageBox(void* owner, const char* text, const char* caption, unsigned type);

// ---- Who sees a dialog, and the last error (GetLastError) ----
// Nonzero when a person can see a dialog of this process: its window station is visible and, from
// Windows Vista on, it does not run in session 0. A service's window station and session 0 have no
// one to close a message box, which then never returns.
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
// CreateMutexA with no security attributes and no initial owner: the handle, or null. When the mutex
// existed already the handle is to that one and the last error is OS_ERROR_ALREADY_EXISTS; one made by
// another account may also refuse to be opened (null, OS_ERROR_ACCESS_DENIED).
[[nodiscard]] OsHandle OsCreateMutex(const char* name);
// OpenMutexA for SYNCHRONIZE, not inherited: the handle, or null when it cannot be opened (the last
// error says why: OS_ERROR_FILE_NOT_FOUND when there is no such mutex).
[[nodiscard]] OsHandle OsOpenMutex(const char* name);

// ---- The program's own version (its version resource) ----
// Writes the file version of the running program, "1.0.0.0", into text (size bytes). Nonzero when the
// version resource could be read and the text fits.
[[nodiscard]] int OsGetProgramVersion(char* text, size_t size);

// ---- Registry (RegOpenKeyExA, RegQueryValueExA, RegEnumKeyExA, RegEnumValueA, RegCloseKey) ----
typedef struct OsKeyTag* OsKey;
#define OS_HKEY_LOCAL_MACHINE ((OsKey)(uintptr_t)0x80000002u)
enum { OS_KEY_READ = 0x20019, OS_KEY_WOW64_64KEY = 0x0100, OS_KEY_WOW64_32KEY = 0x0200 };
enum { OS_REG_NONE = 0, OS_REG_SZ = 1, OS_REG_EXPAND_SZ = 2, OS_REG_BINARY = 3, OS_REG_DWORD = 4, OS_REG_MULTI_SZ = 7 };
[[nodiscard]] long OsRegOpenKeyEx(OsKey root, const char* subKey, OsDword options, OsDword access, OsKey* result);
// type and data may be null; size is in and out, as RegQueryValueExA has it.
[[nodiscard]] long OsRegQueryValueEx(OsKey key, const char* valueName, OsDword* type, uint8_t* data, OsDword* size);
// RegEnumKeyExA and RegEnumValueA with no class, type, data or time requested. nameSize is in
// characters, the NUL included on the way in and excluded on the way out.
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
// CreateProcessA with no application name, no security attributes, handles not inherited, the
// parent's environment and a STARTUPINFOA that is zero but for its size. The command line may be
// modified in place, as CreateProcessA allows. Nonzero: success.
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
// Unlike the calls above, this one is not a single Win32 call: in the Windows build it is
// implemented in installer/wmi/smbios_tables_win32.cpp, through COM and WMI, and not in
// platform/win32/, because it needs the COM scope and the WMI connection that live there. What
// crosses the seam is plain C all the same: the caller sees no COM type, only a source of bytes.
//
// One raw table, read one byte at a time by index, as a SAFEARRAY of bytes is read with
// SafeArrayGetUBound and SafeArrayGetElement. Both functions return 0 (S_OK) on success.
struct OsByteSource {
    long (*getUpperBound)(const void* context, long* upperBound);
    long (*getElement)(const void* context, long index, uint8_t* value);
    const void* context;
};
typedef void (*OsSmbiosTableVisitor)(const OsByteSource* table, void* visitorContext);
// Enumerates the instances of MSSmBios_RawSMBiosTables in root\wmi and hands the "SMBiosData" array
// of each, in enumeration order, to visit; an instance whose value cannot be read as an array of
// bytes is skipped. Returns the HRESULT of the first failing step, or else the status of the last
// IEnumWbemClassObject::Next (normally WBEM_S_FALSE, 1).
[[nodiscard]] long OsReadRawSmbiosTables(OsSmbiosTableVisitor visit, void* visitorContext);

// ---- DLL search (SetDefaultDllDirectories, else SetDllDirectoryA) ----
// Limits where the process looks for a DLL to the system directory: no DLL is then loaded from the
// program's own folder or the current directory, where anyone who can write there could have put one.
// Each program calls it first thing. Where Windows lacks SetDefaultDllDirectories (Vista, 7 without its
// update) only the current directory leaves the search.
void OsLimitDllSearchToSystemDirectory(void);

#endif
