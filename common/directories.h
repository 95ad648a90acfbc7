// The directories both programs name files and children by: the whole path or false, never cut.
#ifndef COMMON_DIRECTORIES_H
#define COMMON_DIRECTORIES_H

#include <stddef.h>

// The Windows directory as the system reports it, never from "windir": an environment without it, or
// with a value of the starter's choosing, would move the logs and run another msiexec as administrator.
[[nodiscard]] bool GetWindowsDirectoryPath(char* directory, size_t size);

// <Windows directory>\system32, where both programs start the Windows Installer from.
[[nodiscard]] bool GetSystemDirectoryPath(char* directory, size_t size);

// The current directory: the installer's unpacked package folder.
[[nodiscard]] bool GetCurrentDirectoryPath(char* directory, size_t size);

// "<system directory>\msiexec", as the installer names it (the maintenance tool's commands say msiexec.exe).
[[nodiscard]] bool GetMsiexecPath(const char* systemDirectory, char* path, size_t size);

#endif
