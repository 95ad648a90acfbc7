// What both programs know of the Windows Installer: what the exit code of a setup or a removal
// means, and where it keeps its records of installed products and patches.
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

// The records are below HKEY_LOCAL_MACHINE, in the 64-bit registry view of a 64-bit Windows: a 32-bit
// program reads them with KEY_WOW64_64KEY (which a 32-bit Windows ignores). Below the path is one key
// per account, and per-machine installations are the local system's; key names in the tree are
// packed GUIDs (common/guid_text.h).
#define INSTALLER_USER_DATA_PATH "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\"
#define INSTALLER_MACHINE_ACCOUNT "S-1-5-18"

#endif
