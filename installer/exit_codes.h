// How a run ended, and its exit code: the installer's own 0, 1 and -1, which the package wrapper and
// existing jobs rely on, or with "msiexitcodes" the Windows Installer's, which deployment systems act
// on by default (restart needed, try again later, not applicable).
#ifndef INSTALLER_EXIT_CODES_H
#define INSTALLER_EXIT_CODES_H

// The installer's own codes; under "msiexitcodes" the Windows Installer's are used as they are.
// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum [[nodiscard]] InstallExitCode : int {
    kInstallSucceeded = 0,              // installed
    kInstallFailed = 1,                 // refused or failed; also after the help, or when already installed
    kInstallMachineTypeStepFailed = -1, // installed, but a machine-type file could not be replaced
};
// clang-format on

// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum class [[nodiscard]] RunOutcome {
    kInstalled,
    kInstalledRestartNeeded,  // the setup asked for a restart, or a file goes at the next start
    kInstalledRestartStarted, // the setup started a restart
    kInstalledMachineTypeStepFailed,
    kAlreadyInstalled, // nothing to do: the machine has the patch
    kHelpShown,
    kCommandLineRefused,
    kLogNotWritable,
    kAnotherInstallation, // another run of the installer, or of the Windows Installer
    kNotApplicable,       // not a Korvane 4.22 Server or Agent
    kFailed,
};
// clang-format on

enum class ExitCodeConvention {
    kInstaller,        // 0, 1, -1
    kWindowsInstaller, // "msiexitcodes"
};

// The process exit code of an outcome in a convention.
[[nodiscard]] InstallExitCode ExitCodeOf(RunOutcome outcome, ExitCodeConvention convention);

#endif
