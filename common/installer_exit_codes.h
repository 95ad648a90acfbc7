// What the exit code of a Windows Installer setup or removal means.
#ifndef COMMON_INSTALLER_EXIT_CODES_H
#define COMMON_INSTALLER_EXIT_CODES_H

#include "platform/os.h"

enum {
    kInstallerSuccess = 0,
    kInstallerRebootInitiated = 1641, // ERROR_SUCCESS_REBOOT_INITIATED
    kInstallerRebootRequired = 3010,  // ERROR_SUCCESS_REBOOT_REQUIRED
    kInstallerUnknownProduct = 1605   // ERROR_UNKNOWN_PRODUCT: nothing to remove
};

// Whether the code reports success: 0, 1641 or 3010.
bool IsInstallerSuccess(OsDword exitCode);

#endif
