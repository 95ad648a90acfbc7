// The directories that both programs name their files and the programs they start by. Each is read
// with the call its program has always used, and each helper either gives the whole path or says it
// could not; none cuts a path to fit.
#ifndef COMMON_DIRECTORIES_H
#define COMMON_DIRECTORIES_H

#include <stddef.h>

// The Windows directory as "%windir%" names it (ExpandEnvironmentStringsA): the installer's log, its
// default Windows Installer log and the Windows Installer it starts are all named from it.
bool GetWindowsDirectoryPath(char* directory, size_t size);

// The system directory, the Windows directory (GetWindowsDirectoryA) and "system32": where the
// maintenance tool starts the Windows Installer from, and in.
bool GetSystemDirectoryPath(char* directory, size_t size);

// The system directory below a Windows directory already read: "<windows directory>\system32". The
// installer names the Windows Installer it starts by the Windows directory as "%windir%" gives it.
bool GetSystemDirectoryIn(const char* windowsDirectory, char* directory, size_t size);

// The current directory (GetCurrentDirectoryA): the unpacked package folder, for the installer.
bool GetCurrentDirectoryPath(char* directory, size_t size);

// The Windows Installer program in a system directory, "<system directory>\msiexec", as the installer
// names it. (The maintenance tool's removal commands name "msiexec.exe" themselves.)
bool GetMsiexecPath(const char* systemDirectory, char* path, size_t size);

#endif
