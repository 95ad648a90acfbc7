// The installer's main function, apart from the process entry so that tests can run it.
#ifndef INSTALLER_TARSENEL_MAIN_H
#define INSTALLER_TARSENEL_MAIN_H

// Runs the installer from its command line to its exit code (installer/exit_codes.h).
int TarsenelMain(int argc, char* argv[]);

#endif
