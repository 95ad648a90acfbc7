// The installer's second phase, from the hardware identity to the exit code: it checks the machine,
// removes a prior fix on a server, stops the product's services when no restart follows, installs the
// patch with the Server or Agent setup program and starts the support service again.
#ifndef INSTALLER_RUN_SEQUENCE_H
#define INSTALLER_RUN_SEQUENCE_H

#include "common/output.h"
#include "installer/exit_codes.h"
#include "installer/install_options.h"

// Runs the phase with the options the command line settled, and returns how the run ended. Nothing
// on the machine changes before every check has passed; a run that ends early after it stopped
// services starts them again first.
[[nodiscard]] RunOutcome RunInstallSequence(Output& output, const InstallOptions* options);

#endif
