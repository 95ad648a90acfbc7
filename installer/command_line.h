// The installer's first phase: it checks the command-line words, chooses the Windows Installer log,
// shows the help, and settles the run options with their Windows Installer argument text.
#ifndef INSTALLER_COMMAND_LINE_H
#define INSTALLER_COMMAND_LINE_H

#include "common/output.h"
#include "installer/install_options.h"

enum class [[nodiscard]] CommandLineResult {
    kAccepted, // the run goes on with the options filled (msiArguments leaves room for PATCH_PROPERTY)
    kRefused,  // a word refused, or the reboot words together: logged, and its dialog shown
    kHelpShown,
};

// Runs the phase, logging each option.
[[nodiscard]] CommandLineResult RunCommandLinePhase(Output& output, int argc, char* argv[], InstallOptions* options);

// Whether the words ask for the Windows Installer's exit codes ("msiexitcodes", letter case ignored,
// anywhere): known before the words are checked, so that a refused command line is told in them too.
[[nodiscard]] bool WantsWindowsInstallerExitCodes(int argc, char* argv[]);

#endif
