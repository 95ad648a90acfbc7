// Holds a named mutex for a while, as another installation holds the Windows Installer's, for the
// end-to-end tests:
//     hold_mutex.exe <mutex name> <milliseconds> <marker file>
// makes the mutex with initial ownership, writes the marker file, holds the mutex for the
// milliseconds given, lets it go and deletes the marker. So the mutex is held while the marker file
// exists, and gone once it is deleted. Exits with 2 when the mutex cannot be made or was there already.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        fprintf(stderr, "usage: hold_mutex <mutex name> <milliseconds> <marker file>\n");
        return 2;
    }
    HANDLE mutex = CreateMutexA(NULL, TRUE, argv[1]);
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return 2;
    FILE* marker = fopen(argv[3], "wb");
    if (marker) fclose(marker);
    Sleep(static_cast<DWORD>(atoi(argv[2])));
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    DeleteFileA(argv[3]);
    return 0;
}
