/*
 * Only 0, 1641 and 3010 count as success here.
 */
#include "common/installer_exit_codes.h"

bool IsInstallerSuccess(OsDword exitCode)
{
    return exitCode == kInstallerSuccess || exitCode == kInstallerRebootInitiated ||
           exitCode == kInstallerRebootRequired;
}
