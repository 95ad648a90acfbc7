// Process entry of velbrin.exe.
#include "maintenance/velbrin_main.h"

int main(int argc, char* argv[]) { return VelbrinMain(argc, argv); }
