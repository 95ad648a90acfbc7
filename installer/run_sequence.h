// The installer's second phase: from the hardware identity to the exit code.
#ifndef INSTALLER_RUN_SEQUENCE_H
#define INSTALLER_RUN_SEQUENCE_H

#include "installer/install_options.h"

// Checks the machine, removes a prior fix on a server, stops the product's services when no restart
// follows, installs the patch with the Server or Agent setup program and starts the support service
// again. Returns the process exit code: 0 when everything ran, 1 when the installation was refused
// or failed, -1 when only the health data file could not be scheduled for deletion. A run that ends
// early with 1 after it stopped services starts them again first.
int RunInstallSequence(InstallOptions* options);

#endif
