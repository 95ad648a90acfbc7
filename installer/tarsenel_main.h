// The installer's main function, apart from the process entry so that tests can run it.
#ifndef INSTALLER_TARSENEL_MAIN_H
#define INSTALLER_TARSENEL_MAIN_H

#include "installer/exit_codes.h"

// Runs the installer from its command line to its exit code.
[[nodiscard]] InstallExitCode TarsenelMain(int argc, char* argv[]);

#endif
