// Process entry of tarsenel.exe.
#include "installer/tarsenel_main.h"
#include "platform/os.h"

int main(int argc, char* argv[])
{
    // First thing: no DLL planted beside the program, often where anyone can write, is ever loaded.
    OsLimitDllSearchToSystemDirectory();
    return TarsenelMain(argc, argv);
}
