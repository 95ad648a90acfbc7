/*
 * Fetches the Windows, system and current directories and msiexec's path, returning false rather
 * than a cut path.
 */
#include "common/directories.h"

#include "common/text.h"
#include "platform/os.h"

bool GetWindowsDirectoryPath(char* directory, size_t size)
{
    OsDword length = OsGetSystemWindowsDirectory(directory, static_cast<OsDword>(size));
    // A zero length is a failure, and a length not below size means the path did not fit.
    return length != 0 && length < size;
}

bool GetSystemDirectoryPath(char* directory, size_t size)
{
    char windowsDirectory[256];
    // A Windows directory over 255 characters fails here, before any join.
    return GetWindowsDirectoryPath(windowsDirectory, sizeof windowsDirectory) &&
           JoinPath(directory, size, windowsDirectory, "system32");
}

bool GetCurrentDirectoryPath(char* directory, size_t size)
{
    OsDword length = OsGetCurrentDirectory(static_cast<OsDword>(size), directory);
    return length != 0 && length < size;
}

bool GetMsiexecPath(const char* systemDirectory, char* path, size_t size)
{
    return JoinPath(path, size, systemDirectory, "msiexec");
}
