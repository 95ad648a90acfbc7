// A DLL named version.dll that the tests plant beside a program, to see whether the program loads it
// instead of the system's. It does nothing: the path of the file loaded is what tells.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
