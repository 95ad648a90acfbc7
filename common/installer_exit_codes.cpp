#include "common/installer_exit_codes.h"

int IsInstallerSuccess(OsDword exitCode)
{
    return exitCode == kInstallerSuccess || exitCode == kInstallerRebootInitiated ||
           exitCode == kInstallerRebootRequired;
}
