// The seam implemented with the real Win32 calls: one forwarding call each.
// (The raw SMBIOS tables are read through WMI in installer/wmi/.)
#include <windows.h>

#include <stdio.h>

#include "platform/os.h"

static_assert(sizeof(OsSystemTime) == sizeof(SYSTEMTIME), "SYSTEMTIME layout");
static_assert(sizeof(OsServiceStatus) == sizeof(SERVICE_STATUS), "SERVICE_STATUS layout");
static_assert(sizeof(OsDword) == sizeof(DWORD), "DWORD size");

void OsGetLocalTime(OsSystemTime* time) { GetLocalTime(reinterpret_cast<SYSTEMTIME*>(time)); }

OsDword OsExpandEnvironmentStrings(const char* source, char* destination, OsDword size)
{
    return ExpandEnvironmentStringsA(source, destination, size);
}

OsDword OsGetCurrentDirectory(OsDword size, char* buffer) { return GetCurrentDirectoryA(size, buffer); }

OsDword OsGetWindowsDirectory(char* buffer, OsDword size) { return GetWindowsDirectoryA(buffer, size); }

OsDword OsGetShortPathName(const char* longPath, char* shortPath, OsDword size)
{
    return GetShortPathNameA(longPath, shortPath, size);
}

OsDword OsGetLastError(void) { return GetLastError(); }

int OsMoveFileEx(const char* existingFile, const char* newFile, OsDword flags)
{
    return MoveFileExA(existingFile, newFile, flags);
}

int OsCopyFile(const char* existingFile, const char* newFile, int failIfExists)
{
    return CopyFileA(existingFile, newFile, failIfExists);
}

// One byte far past any real log's end stands for the right to append: every writer takes it before
// its write, so that writers follow one another even where the file system does not make an append
// one indivisible step (Wine does not). A lock there keeps no reader from the lines themselves.
static const DWORD kAppendLockOffsetHigh = 0x7FFFFFFF;

int OsAppendToFile(const char* path, const char* data, size_t length)
{
    // Read access as well, because a lock needs it; without write access every write goes to the end.
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    OVERLAPPED lock = {};
    lock.OffsetHigh = kAppendLockOffsetHigh;
    BOOL locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock);
    DWORD written = 0;
    WriteFile(file, data, static_cast<DWORD>(length), &written, NULL);
    if (locked) UnlockFileEx(file, 0, 1, 0, &lock);
    CloseHandle(file);
    return 1;
}

void OsWriteStdout(const char* data, size_t length)
{
    fwrite(data, 1, length, stdout);
    fflush(stdout);
}

int OsMessageBox(void* owner, const char* text, const char* caption, unsigned type)
{
    return MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

long OsRegOpenKeyEx(OsKey root, const char* subKey, OsDword options, OsDword access, OsKey* result)
{
    return RegOpenKeyExA(reinterpret_cast<HKEY>(root), subKey, options, access, reinterpret_cast<HKEY*>(result));
}

long OsRegQueryValueEx(OsKey key, const char* valueName, OsDword* type, uint8_t* data, OsDword* size)
{
    return RegQueryValueExA(reinterpret_cast<HKEY>(key), valueName, NULL, reinterpret_cast<DWORD*>(type), data,
                            reinterpret_cast<DWORD*>(size));
}

long OsRegEnumKeyEx(OsKey key, OsDword index, char* name, OsDword* nameSize)
{
    return RegEnumKeyExA(reinterpret_cast<HKEY>(key), index, name, reinterpret_cast<DWORD*>(nameSize), NULL, NULL, NULL,
                         NULL);
}

long OsRegEnumValue(OsKey key, OsDword index, char* name, OsDword* nameSize)
{
    return RegEnumValueA(reinterpret_cast<HKEY>(key), index, name, reinterpret_cast<DWORD*>(nameSize), NULL, NULL, NULL,
                         NULL);
}

long OsRegCloseKey(OsKey key) { return RegCloseKey(reinterpret_cast<HKEY>(key)); }

int OsCreateProcess(char* commandLine, OsDword creationFlags, const char* currentDirectory,
                    OsProcessInformation* processInformation)
{
    STARTUPINFOA startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    return CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, creationFlags, NULL, currentDirectory, &startupInfo,
                          reinterpret_cast<PROCESS_INFORMATION*>(processInformation));
}

OsDword OsWaitForSingleObject(OsHandle handle, OsDword milliseconds)
{
    return WaitForSingleObject(reinterpret_cast<HANDLE>(handle), milliseconds);
}

int OsGetExitCodeProcess(OsHandle process, OsDword* exitCode)
{
    return GetExitCodeProcess(reinterpret_cast<HANDLE>(process), reinterpret_cast<DWORD*>(exitCode));
}

int OsCloseHandle(OsHandle handle) { return CloseHandle(reinterpret_cast<HANDLE>(handle)); }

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

int OsStartService(OsScHandle service, OsDword argumentCount, const char** arguments)
{
    return StartServiceA(reinterpret_cast<SC_HANDLE>(service), argumentCount, arguments);
}

int OsControlService(OsScHandle service, OsDword control, OsServiceStatus* status)
{
    return ControlService(reinterpret_cast<SC_HANDLE>(service), control, reinterpret_cast<SERVICE_STATUS*>(status));
}

int OsCloseServiceHandle(OsScHandle handle) { return CloseServiceHandle(reinterpret_cast<SC_HANDLE>(handle)); }

OsDword OsGetTickCount(void) { return GetTickCount(); }

void OsSleep(OsDword milliseconds) { Sleep(milliseconds); }
