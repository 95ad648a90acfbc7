// The installer's run options, settled by the command line and read by the run sequence.
#ifndef INSTALLER_INSTALL_OPTIONS_H
#define INSTALLER_INSTALL_OPTIONS_H

struct InstallOptions {
    int silent;             // "silent": no Windows Installer user interface
    int unattended;         // "unattended" without "silent": basic user interface
    int forceReboot;        // "forcereboot"
    int noReboot;           // the run must not restart the machine
    int stopServices;       // 0 after "donotstopservices"
    char msiArguments[512]; // Windows Installer switches and properties, each followed by a blank
};

// Start values: everything 0, stopServices 1, msiArguments empty.
void InitInstallOptions(InstallOptions* options);

// An interactive run is neither silent nor unattended.
bool IsInteractive(const InstallOptions* options);

#endif
