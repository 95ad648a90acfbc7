// The installer's first phase: the words checked, the Windows Installer log chosen, the help, the options.
#ifndef INSTALLER_COMMAND_LINE_H
#define INSTALLER_COMMAND_LINE_H

#include "common/output.h"
#include "installer/install_options.h"

// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum class [[nodiscard]] CommandLineResult {
    kAccepted, // options filled; msiArguments leaves room for PATCH_PROPERTY
    kRefused,  // a word refused, or both reboot words: logged, and the dialog shown
    kHelpShown,
};
// clang-format on

// Runs the phase, logging each option.
[[nodiscard]] CommandLineResult RunCommandLinePhase(Output& output, int argc, char* argv[], InstallOptions* options);

// "msiexitcodes" anywhere, in any case: read before the check, so that a refusal exits in those codes too.
[[nodiscard]] bool WantsWindowsInstallerExitCodes(int argc, char* argv[]);

#endif
