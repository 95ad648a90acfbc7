// The Windows Installer's exit codes, and where it records installed products and patches.
#ifndef COMMON_WINDOWS_INSTALLER_H
#define COMMON_WINDOWS_INSTALLER_H

#include "platform/os.h"

enum {
    kInstallerSuccess = 0,
    kInstallerRebootInitiated = 1641,     // ERROR_SUCCESS_REBOOT_INITIATED
    kInstallerRebootRequired = 3010,      // ERROR_SUCCESS_REBOOT_REQUIRED
    kInstallerUnknownProduct = 1605,      // ERROR_UNKNOWN_PRODUCT: nothing to remove
    kInstallerFatalError = 1603,          // ERROR_INSTALL_FAILURE
    kInstallerAnotherInstallation = 1618, // ERROR_INSTALL_ALREADY_RUNNING: try again later
    kInstallerLogNotWritable = 1622,      // ERROR_INSTALL_LOG_FAILURE
    kInstallerInvalidCommandLine = 1639,  // ERROR_INVALID_COMMAND_LINE
    kInstallerNotApplicable = 1642        // ERROR_PATCH_TARGET_NOT_FOUND: the patch does not apply here
};

// Whether the code reports success: 0, 1641 or 3010.
[[nodiscard]] bool IsInstallerSuccess(OsDword exitCode);

// Below HKEY_LOCAL_MACHINE in the 64-bit view (KEY_WOW64_64KEY; a 32-bit Windows ignores it): a key per
// account, the local system's for per-machine installs, with packed GUIDs as key names.
#define INSTALLER_USER_DATA_PATH "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\"
#define INSTALLER_MACHINE_ACCOUNT "S-1-5-18"

#endif
