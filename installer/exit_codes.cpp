#include "installer/exit_codes.h"

#include "common/windows_installer.h"

namespace
{

struct ExitCodes {
    RunOutcome outcome;
    InstallExitCode installer;
    int windowsInstaller;
};

} // namespace

// clang-format off
static const ExitCodes kExitCodes[] = {
    {RunOutcome::kInstalled,                      kInstallSucceeded,             kInstallerSuccess},
    {RunOutcome::kInstalledRestartNeeded,         kInstallSucceeded,             kInstallerRebootRequired},
    {RunOutcome::kInstalledRestartStarted,        kInstallSucceeded,             kInstallerRebootInitiated},
    {RunOutcome::kInstalledMachineTypeStepFailed, kInstallMachineTypeStepFailed, kInstallMachineTypeStepFailed},
    // The job is done: a deployment system that asks again gets success, not a failure for ever.
    {RunOutcome::kAlreadyInstalled,               kInstallFailed,                kInstallerSuccess},
    // The help is no installation in either convention.
    {RunOutcome::kHelpShown,                      kInstallFailed,                kInstallFailed},
    {RunOutcome::kCommandLineRefused,             kInstallFailed,                kInstallerInvalidCommandLine},
    {RunOutcome::kLogNotWritable,                 kInstallFailed,                kInstallerLogNotWritable},
    {RunOutcome::kAnotherInstallation,            kInstallFailed,                kInstallerAnotherInstallation},
    {RunOutcome::kNotApplicable,                  kInstallFailed,                kInstallerNotApplicable},
    {RunOutcome::kFailed,                         kInstallFailed,                kInstallerFatalError},
};
// clang-format on

InstallExitCode ExitCodeOf(RunOutcome outcome, ExitCodeConvention convention)
{
    for (const ExitCodes& codes : kExitCodes)
        if (codes.outcome == outcome)
            return convention == ExitCodeConvention::kWindowsInstaller
                       ? static_cast<InstallExitCode>(codes.windowsInstaller)
                       : codes.installer;
    // Every outcome is in the table; an outcome added without its row fails the run rather than pass.
    return convention == ExitCodeConvention::kWindowsInstaller ? static_cast<InstallExitCode>(kInstallerFatalError)
                                                               : kInstallFailed;
}
