// The installer's process exit codes, as a deployment system reads them. (The exit codes of the
// Windows Installer that it starts are in common/windows_installer.h.)
#ifndef INSTALLER_EXIT_CODES_H
#define INSTALLER_EXIT_CODES_H

enum InstallExitCode {
    kInstallSucceeded = 0, // everything ran and every program it started ended well
    kInstallFailed = 1,    // the command line, the machine or a step refused or failed it; also after the help
    kInstallMachineTypeStepFailed = -1, // installed, but a machine-type file could not be replaced
};

#endif
