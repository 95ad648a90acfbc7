/*
 * Gives the run options their start values and tells interactive runs from silent or unattended
 * ones.
 */
#include "installer/install_options.h"

#include <string.h>

void InitInstallOptions(InstallOptions* options)
{
    memset(options, 0, sizeof *options);
    options->stopServices = true;
}

bool IsInteractive(const InstallOptions* options) { return !options->silent && !options->unattended; }
