// The seam on Win32, mostly one forwarding call each; the raw SMBIOS tables are read in installer/wmi/.
#include <windows.h>

#include <stddef.h>
#include <stdio.h>

#include "platform/os.h"

// Records and handles go to Win32 by a cast, so each must match its Windows counterpart field by field.
#define SAME_FIELD(ours, theirs, field)                                                                                \
    static_assert(offsetof(ours, field) == offsetof(theirs, field) && sizeof(ours::field) == sizeof(theirs::field),    \
                  #theirs "." #field)

// The wrappers below cast OsDword* to DWORD* and OsKey or OsHandle to HKEY or HANDLE, so a size
// mismatch would make Win32 write past or short of the caller's value; these asserts stop the
// build instead.
static_assert(sizeof(OsDword) == sizeof(DWORD), "DWORD");
static_assert(sizeof(OsKey) == sizeof(HKEY), "HKEY");
static_assert(sizeof(OsHandle) == sizeof(HANDLE), "HANDLE");

// SAME_FIELD compares only the fields it names, so this whole-record size check is what catches
// padding or an extra field.
static_assert(sizeof(OsSystemTime) == sizeof(SYSTEMTIME), "SYSTEMTIME");
SAME_FIELD(OsSystemTime, SYSTEMTIME, wYear);
SAME_FIELD(OsSystemTime, SYSTEMTIME, wMonth);
SAME_FIELD(OsSystemTime, SYSTEMTIME, wDayOfWeek);
SAME_FIELD(OsSystemTime, SYSTEMTIME, wDay);
SAME_FIELD(OsSystemTime, SYSTEMTIME, wHour);
SAME_FIELD(OsSystemTime, SYSTEMTIME, wMinute);
SAME_FIELD(OsSystemTime, SYSTEMTIME, wSecond);
SAME_FIELD(OsSystemTime, SYSTEMTIME, wMilliseconds);

// CreateProcessA fills this record through the cast in OsCreateProcess, so each of its four fields
// must land where callers of the seam read it.
static_assert(sizeof(OsProcessInformation) == sizeof(PROCESS_INFORMATION), "PROCESS_INFORMATION");
SAME_FIELD(OsProcessInformation, PROCESS_INFORMATION, hProcess);
SAME_FIELD(OsProcessInformation, PROCESS_INFORMATION, hThread);
SAME_FIELD(OsProcessInformation, PROCESS_INFORMATION, dwProcessId);
SAME_FIELD(OsProcessInformation, PROCESS_INFORMATION, dwThreadId);

// QueryServiceStatus and ControlService write this record through casts below.
static_assert(sizeof(OsServiceStatus) == sizeof(SERVICE_STATUS), "SERVICE_STATUS");
SAME_FIELD(OsServiceStatus, SERVICE_STATUS, dwServiceType);
SAME_FIELD(OsServiceStatus, SERVICE_STATUS, dwCurrentState);
SAME_FIELD(OsServiceStatus, SERVICE_STATUS, dwControlsAccepted);
SAME_FIELD(OsServiceStatus, SERVICE_STATUS, dwWin32ExitCode);
SAME_FIELD(OsServiceStatus, SERVICE_STATUS, dwServiceSpecificExitCode);
SAME_FIELD(OsServiceStatus, SERVICE_STATUS, dwCheckPoint);
SAME_FIELD(OsServiceStatus, SERVICE_STATUS, dwWaitHint);

// Constants go to Win32 unchanged, so each must be Windows' own value.
static_assert(OS_ERROR_FILE_NOT_FOUND == ERROR_FILE_NOT_FOUND && OS_ERROR_PATH_NOT_FOUND == ERROR_PATH_NOT_FOUND &&
                  OS_ERROR_ACCESS_DENIED == ERROR_ACCESS_DENIED && OS_ERROR_INVALID_HANDLE == ERROR_INVALID_HANDLE &&
                  OS_ERROR_NOT_ENOUGH_MEMORY == ERROR_NOT_ENOUGH_MEMORY &&
                  OS_ERROR_INVALID_PARAMETER == ERROR_INVALID_PARAMETER && OS_ERROR_MORE_DATA == ERROR_MORE_DATA &&
                  OS_ERROR_NO_MORE_ITEMS == ERROR_NO_MORE_ITEMS &&
                  OS_ERROR_SERVICE_REQUEST_TIMEOUT == ERROR_SERVICE_REQUEST_TIMEOUT &&
                  OS_ERROR_INVALID_SERVICE_CONTROL == ERROR_INVALID_SERVICE_CONTROL &&
                  OS_ERROR_SERVICE_DOES_NOT_EXIST == ERROR_SERVICE_DOES_NOT_EXIST &&
                  OS_ERROR_SERVICE_CANNOT_ACCEPT_CTRL == ERROR_SERVICE_CANNOT_ACCEPT_CTRL &&
                  OS_ERROR_SERVICE_ALREADY_RUNNING == ERROR_SERVICE_ALREADY_RUNNING,
              "error codes");
static_assert(OS_MOVEFILE_DELAY_UNTIL_REBOOT == MOVEFILE_DELAY_UNTIL_REBOOT, "MoveFileEx flag");
static_assert(OS_MB_OK == MB_OK && OS_MB_ICONERROR == MB_ICONERROR && OS_MB_ICONINFORMATION == MB_ICONINFORMATION &&
                  OS_IDOK == IDOK,
              "message box");
static_assert(OS_ERROR_FILENAME_EXCED_RANGE == ERROR_FILENAME_EXCED_RANGE, "last error");
static_assert(OS_INVALID_FILE_ATTRIBUTES == INVALID_FILE_ATTRIBUTES &&
                  OS_FILE_ATTRIBUTE_DIRECTORY == FILE_ATTRIBUTE_DIRECTORY &&
                  OS_ERROR_ALREADY_EXISTS == ERROR_ALREADY_EXISTS,
              "files and mutexes");
static_assert(OS_KEY_READ == KEY_READ && OS_KEY_WOW64_64KEY == KEY_WOW64_64KEY && OS_KEY_WOW64_32KEY == KEY_WOW64_32KEY,
              "registry access");
static_assert(OS_REG_NONE == REG_NONE && OS_REG_SZ == REG_SZ && OS_REG_EXPAND_SZ == REG_EXPAND_SZ &&
                  OS_REG_BINARY == REG_BINARY && OS_REG_DWORD == REG_DWORD && OS_REG_MULTI_SZ == REG_MULTI_SZ,
              "registry value types");
// OS_INFINITE goes into OsWaitForSingleObject as the timeout, and OS_WAIT_OBJECT_0 or
// OS_WAIT_FAILED come back out of it, so both directions depend on these values.
static_assert(OS_CREATE_NO_WINDOW == CREATE_NO_WINDOW && OS_INFINITE == INFINITE && OS_WAIT_OBJECT_0 == WAIT_OBJECT_0 &&
                  OS_WAIT_FAILED == WAIT_FAILED,
              "processes");
static_assert(OS_SC_MANAGER_ALL_ACCESS == SC_MANAGER_ALL_ACCESS && OS_SERVICE_ALL_ACCESS == SERVICE_ALL_ACCESS &&
                  OS_SERVICE_CONTROL_STOP == SERVICE_CONTROL_STOP && OS_SERVICE_STOPPED == SERVICE_STOPPED &&
                  OS_SERVICE_START_PENDING == SERVICE_START_PENDING &&
                  OS_SERVICE_STOP_PENDING == SERVICE_STOP_PENDING && OS_SERVICE_RUNNING == SERVICE_RUNNING,
              "services");

// GetLocalTime writes straight into the caller's record, relying on the layout checked above.
void OsGetLocalTime(OsSystemTime* time) { GetLocalTime(reinterpret_cast<SYSTEMTIME*>(time)); }

// The argument order follows each Win32 function, so this one takes the size first while
// OsGetSystemWindowsDirectory takes the buffer first. The result is the length copied without the
// null, or the size needed when the buffer is too small, or 0 on failure.
OsDword OsGetCurrentDirectory(OsDword size, char* buffer) { return GetCurrentDirectoryA(size, buffer); }

OsDword OsGetSystemWindowsDirectory(char* buffer, OsDword size) { return GetSystemWindowsDirectoryA(buffer, size); }

OsDword OsGetShortPathName(const char* longPath, char* shortPath, OsDword size)
{
    return GetShortPathNameA(longPath, shortPath, size);
}

// With OS_MOVEFILE_DELAY_UNTIL_REBOOT, Windows only records the move and carries it out at the
// next restart. The result is nonzero on success.
int OsMoveFileEx(const char* existingFile, const char* newFile, OsDword flags)
{
    return MoveFileExA(existingFile, newFile, flags);
}

// A nonzero failIfExists makes the copy fail when newFile already exists, instead of replacing it.
int OsCopyFile(const char* existingFile, const char* newFile, int failIfExists)
{
    return CopyFileA(existingFile, newFile, failIfExists);
}

// Every writer locks this byte, far past any real end, so that appends follow one another where one
// append is not indivisible (Wine). It keeps no reader from the lines.
static const DWORD kAppendLockOffsetHigh = 0x7FFFFFFF;

// The file is opened, or created, on every call, and closed before returning. The result is 1 only
// when all of length was written, and 0 otherwise.
int OsAppendToFile(const char* path, const char* data, size_t length)
{
    // Read access for the lock; without write access every write goes to the end.
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // An open failure returns before anything is locked or written.
    if (file == INVALID_HANDLE_VALUE) return 0;
    OVERLAPPED lock = {};
    lock.OffsetHigh = kAppendLockOffsetHigh;
    // A failed lock does not stop the append; the write goes ahead without being ordered against
    // other writers.
    BOOL locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock);
    DWORD written = 0;
    BOOL wrote = WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr);
    // UnlockFileEx must name the same offset and length as the lock, and runs only when the lock
    // was taken, before the handle closes.
    if (locked) UnlockFileEx(file, 0, 1, 0, &lock);
    CloseHandle(file);
    // A full disk fails or shortens the write.
    return wrote && written == length;
}

// Flushing after each write sends the bytes on at once, so they are not held in the buffer when
// the process ends abruptly.
void OsWriteStdout(const char* data, size_t length)
{
    fwrite(data, 1, length, stdout);
    fflush(stdout);
}

// The owner may be null, and type combines the OS_MB_* flags. The result is the button pressed,
// such as OS_IDOK, or 0 when the box could not be shown.
int OsMessageBox(void* owner, const char* text, const char* caption, unsigned type)
{
    return MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

// ---- Who sees a dialog, and the last error ----

// From Vista on session 0 holds only services; before, the first user's desktop too. The test does not
// depend on the versions the manifest declares.
[[nodiscard]] static bool IsVistaOrLater()
{
    OSVERSIONINFOEXA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    version.dwMajorVersion = 6;
    // This tests the major version alone: Windows 7 reports 6.1 and passes, while XP reports 5.1
    // and fails.
    DWORDLONG condition = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoA(&version, VER_MAJORVERSION, condition) != FALSE;
}

// Hidden only on what Windows said (flags lacking WSF_VISIBLE, or session 0): a failed call shows the
// dialog, as always. The window-station handle is the process's and stays open.
int OsCanShowDialog(void)
{
    USEROBJECTFLAGS flags = {};
    HWINSTA station = GetProcessWindowStation();
    // When there is no station or the query fails, the flags are not trusted, and the decision
    // falls to the session test below.
    if (station && GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
        (flags.dwFlags & WSF_VISIBLE) == 0)
        return 0;
    DWORD session = 0;
    // On XP this test is skipped, because session 0 there can be a user's desktop. A failed
    // session lookup also leaves the dialog shown.
    if (IsVistaOrLater() && ProcessIdToSessionId(GetCurrentProcessId(), &session) && session == 0) return 0;
    return 1;
}

OsDword OsGetLastError(void) { return GetLastError(); }

OsDword OsGetFileAttributes(const char* path) { return GetFileAttributesA(path); }

// The mutex is created unowned. When the name already exists, this returns the existing mutex and
// sets OS_ERROR_ALREADY_EXISTS, so OsGetLastError must be read right after this call to spot a
// second instance.
OsHandle OsCreateMutex(const char* name) { return reinterpret_cast<OsHandle>(CreateMutexA(nullptr, FALSE, name)); }

// SYNCHRONIZE is enough to wait on the mutex. The result is null when no mutex has that name.
OsHandle OsOpenMutex(const char* name) { return reinterpret_cast<OsHandle>(OpenMutexA(SYNCHRONIZE, FALSE, name)); }

// Starts the version resource's fixed part, 4-byte aligned after its header and name.
static const DWORD kFixedFileInfoSignature = 0xFEEF04BD;

// Read from the resource: the version DLL is no known DLL, and would be looked for beside the program.
int OsGetProgramVersion(char* text, size_t size)
{
    // A null module means the program's own image.
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(VS_VERSION_INFO), MAKEINTRESOURCEA(16)); // RT_VERSION
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    DWORD length = resource ? SizeofResource(nullptr, resource) : 0;
    if (!data) return 0;
    // The loop steps 4 bytes at a time because the fixed part is 4-byte aligned, and it stops
    // while a whole VS_FIXEDFILEINFO still fits. With length 100 and a 52-byte record, the last
    // offset tried is 48.
    for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= length; at += 4) {
        const VS_FIXEDFILEINFO* info = reinterpret_cast<const VS_FIXEDFILEINFO*>(data + at);
        if (info->dwSignature != kFixedFileInfoSignature) continue;
        int written = snprintf(text, size, "%lu.%lu.%lu.%lu", HIWORD(info->dwFileVersionMS) + 0ul,
                               LOWORD(info->dwFileVersionMS) + 0ul, HIWORD(info->dwFileVersionLS) + 0ul,
                               LOWORD(info->dwFileVersionLS) + 0ul);
        // snprintf returns the length it wanted to write, so a result of size or more means the
        // text was cut short, and 0 is returned.
        return written > 0 && static_cast<size_t>(written) < size;
    }
    return 0;
}

// The result is a Win32 error code, not a BOOL, and success is OS_ERROR_SUCCESS. Access may add
// OS_KEY_WOW64_32KEY or OS_KEY_WOW64_64KEY to pick a registry view.
long OsRegOpenKeyEx(OsKey root, const char* subKey, OsDword options, OsDword access, OsKey* result)
{
    return RegOpenKeyExA(reinterpret_cast<HKEY>(root), subKey, options, access, reinterpret_cast<HKEY*>(result));
}

// A null data pointer asks only for the size. *size is in bytes, is updated on return, and a
// buffer that is too small gives OS_ERROR_MORE_DATA.
long OsRegQueryValueEx(OsKey key, const char* valueName, OsDword* type, uint8_t* data, OsDword* size)
{
    return RegQueryValueExA(reinterpret_cast<HKEY>(key), valueName, nullptr, reinterpret_cast<DWORD*>(type), data,
                            reinterpret_cast<DWORD*>(size));
}

// *nameSize goes in as the buffer's capacity in characters and comes back as the name's length
// without the null. OS_ERROR_NO_MORE_ITEMS marks the end of the index run.
long OsRegEnumKeyEx(OsKey key, OsDword index, char* name, OsDword* nameSize)
{
    return RegEnumKeyExA(reinterpret_cast<HKEY>(key), index, name, reinterpret_cast<DWORD*>(nameSize), nullptr, nullptr,
                         nullptr, nullptr);
}

// Only value names are read here; the types and data are not asked for.
long OsRegEnumValue(OsKey key, OsDword index, char* name, OsDword* nameSize)
{
    return RegEnumValueA(reinterpret_cast<HKEY>(key), index, name, reinterpret_cast<DWORD*>(nameSize), nullptr, nullptr,
                         nullptr, nullptr);
}

long OsRegCloseKey(OsKey key) { return RegCloseKey(reinterpret_cast<HKEY>(key)); }

// commandLine is not const because CreateProcessA may write to it, and with no application name
// its first word names the program. Handles are not inherited, and the caller must close both
// hProcess and hThread.
int OsCreateProcess(char* commandLine, OsDword creationFlags, const char* currentDirectory,
                    OsProcessInformation* processInformation)
{
    STARTUPINFOA startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    return CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, creationFlags, nullptr, currentDirectory,
                          &startupInfo, reinterpret_cast<PROCESS_INFORMATION*>(processInformation));
}

// OS_INFINITE waits without a limit.
OsDword OsWaitForSingleObject(OsHandle handle, OsDword milliseconds)
{
    return WaitForSingleObject(reinterpret_cast<HANDLE>(handle), milliseconds);
}

// While the process still runs, the code read is STILL_ACTIVE, so a caller waits on the process
// before reading it.
int OsGetExitCodeProcess(OsHandle process, OsDword* exitCode)
{
    return GetExitCodeProcess(reinterpret_cast<HANDLE>(process), reinterpret_cast<DWORD*>(exitCode));
}

int OsCloseHandle(OsHandle handle) { return CloseHandle(reinterpret_cast<HANDLE>(handle)); }

// A null machine name means the local machine. The result is null on failure, with the reason in
// OsGetLastError.
OsScHandle OsOpenSCManager(const char* machineName, const char* databaseName, OsDword access)
{
    return reinterpret_cast<OsScHandle>(OpenSCManagerA(machineName, databaseName, access));
}

OsScHandle OsOpenService(OsScHandle manager, const char* serviceName, OsDword access)
{
    return reinterpret_cast<OsScHandle>(OpenServiceA(reinterpret_cast<SC_HANDLE>(manager), serviceName, access));
}

int OsQueryServiceStatus(OsScHandle service, OsServiceStatus* status)
{
    return QueryServiceStatus(reinterpret_cast<SC_HANDLE>(service), reinterpret_cast<SERVICE_STATUS*>(status));
}

// A count of 0 with null arguments starts the service with none. A service that already runs fails
// with OS_ERROR_SERVICE_ALREADY_RUNNING.
int OsStartService(OsScHandle service, OsDword argumentCount, const char** arguments)
{
    return StartServiceA(reinterpret_cast<SC_HANDLE>(service), argumentCount, arguments);
}

// For OS_SERVICE_CONTROL_STOP the call returns while the service is still OS_SERVICE_STOP_PENDING,
// so reaching OS_SERVICE_STOPPED needs a polling loop.
int OsControlService(OsScHandle service, OsDword control, OsServiceStatus* status)
{
    return ControlService(reinterpret_cast<SC_HANDLE>(service), control, reinterpret_cast<SERVICE_STATUS*>(status));
}

int OsCloseServiceHandle(OsScHandle handle) { return CloseServiceHandle(reinterpret_cast<SC_HANDLE>(handle)); }

// The tick count wraps after about 49.7 days, but an unsigned OsDword difference still comes out
// right across one wrap: 5 minus 0xFFFFFFFB gives 10.
OsDword OsGetTickCount(void) { return GetTickCount(); }

void OsSleep(OsDword milliseconds) { Sleep(milliseconds); }
