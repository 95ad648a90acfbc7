#include "installer/install_options.h"

#include <string.h>

void InitInstallOptions(InstallOptions* options)
{
    memset(options, 0, sizeof *options);
    options->stopServices = 1;
}

bool IsInteractive(const InstallOptions* options) { return options->silent == 0 && options->unattended == 0; }
