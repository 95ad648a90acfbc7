// The installer's first phase: it checks the command-line words, chooses the Windows Installer log,
// shows the help, and settles the run options with their Windows Installer argument text.
#ifndef INSTALLER_COMMAND_LINE_H
#define INSTALLER_COMMAND_LINE_H

#include "installer/install_options.h"

// Runs the phase, logging each option. Returns true when the run goes on with options filled (then
// msiArguments leaves room for PATCH_PROPERTY); false when it ends here, with kInstallFailed: a
// command line refused (its dialog shown) or the help shown.
bool RunCommandLinePhase(int argc, char* argv[], InstallOptions* options);

#endif
