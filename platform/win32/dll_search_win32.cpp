// Needs kernel32 alone, so that a test program calling it imports no DLL that loads others first.
#include <windows.h>

#include "platform/os.h"

void OsLimitDllSearchToSystemDirectory(void)
{
    // Looked up, not imported: Vista and 7 without KB2533623 lack it, and would not start the programs.
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesCall)(DWORD);
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    SetDefaultDllDirectoriesCall setDefaultDllDirectories =
        kernel32 ? reinterpret_cast<SetDefaultDllDirectoriesCall>(
                       reinterpret_cast<void (*)(void)>(GetProcAddress(kernel32, "SetDefaultDllDirectories")))
                 : nullptr;
    if (setDefaultDllDirectories && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // The older way takes the current directory out of the search; the program's folder stays in it.
    SetDllDirectoryA("");
}
