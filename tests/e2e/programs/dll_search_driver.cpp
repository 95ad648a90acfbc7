// Loads version.dll by its bare name, as Windows' own DLLs load theirs, and prints the full path of
// the file that was loaded; with "limited" it first limits the DLL search as the programs do:
//     dll_search_driver [limited]
// exits with 0, or prints "error=<code>" and exits with 1 when no version.dll could be loaded.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "platform/os.h"

int main(int argc, char* argv[])
{
    if (argc == 2 && strcmp(argv[1], "limited") == 0) OsLimitDllSearchToSystemDirectory();
    HMODULE dll = LoadLibraryA("version.dll");
    if (!dll) {
        printf("error=%lu\n", GetLastError());
        return 1;
    }
    char path[MAX_PATH] = "";
    GetModuleFileNameA(dll, path, sizeof path);
    printf("%s\n", path);
    FreeLibrary(dll);
    return 0;
}
