// The directories that both programs name their files and the programs they start by. Each helper
// either gives the whole path or says it could not; none cuts a path to fit.
#ifndef COMMON_DIRECTORIES_H
#define COMMON_DIRECTORIES_H

#include <stddef.h>

// The Windows directory as the system reports it (GetSystemWindowsDirectoryA): the installer's log,
// its default Windows Installer log and the Windows Installer both programs start are all named from
// it. The environment is never asked: started without "windir", a program would name these files
// relative to its current directory, and started with another value, in a folder of its starter's
// choosing; either way it would run the msiexec found there with administrator rights.
[[nodiscard]] bool GetWindowsDirectoryPath(char* directory, size_t size);

// The system directory, the Windows directory and "system32": where both programs start the Windows
// Installer from.
[[nodiscard]] bool GetSystemDirectoryPath(char* directory, size_t size);

// The current directory (GetCurrentDirectoryA): the unpacked package folder, for the installer.
[[nodiscard]] bool GetCurrentDirectoryPath(char* directory, size_t size);

// The Windows Installer program in a system directory, "<system directory>\msiexec", as the installer
// names it. (The maintenance tool's removal commands name "msiexec.exe" themselves.)
[[nodiscard]] bool GetMsiexecPath(const char* systemDirectory, char* path, size_t size);

#endif
