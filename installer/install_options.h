// The installer's run options: settled once by the command line, then only read by the run sequence.
#ifndef INSTALLER_INSTALL_OPTIONS_H
#define INSTALLER_INSTALL_OPTIONS_H

// The property the setup program gets after msiArguments, which the command line leaves room for.
#define PATCH_PROPERTY "QXFIX=1"

struct InstallOptions {
    bool silent;            // "silent": no Windows Installer user interface
    bool unattended;        // "unattended" without "silent": basic user interface
    bool forceReboot;       // "forcereboot"
    bool noReboot;          // the run must not restart the machine
    bool stopServices;      // false after "donotstopservices"
    char msiArguments[512]; // Windows Installer switches and properties, each followed by a blank
};

// Start values: every flag false but stopServices, msiArguments empty.
void InitInstallOptions(InstallOptions* options);

// An interactive run is neither silent nor unattended.
[[nodiscard]] bool IsInteractive(const InstallOptions* options);

#endif
