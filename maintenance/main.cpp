// Process entry of velbrin.exe.
#include "maintenance/velbrin_main.h"
#include "platform/os.h"

int main(int argc, char* argv[])
{
    // First thing, so that no DLL planted beside the program, often in a folder any user can write to,
    // is ever loaded into it with its rights.
    OsLimitDllSearchToSystemDirectory();
    return VelbrinMain(argc, argv);
}
