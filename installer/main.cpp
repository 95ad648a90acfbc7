// Process entry of tarsenel.exe.
#include "installer/tarsenel_main.h"

int main(int argc, char* argv[]) { return TarsenelMain(argc, argv); }
