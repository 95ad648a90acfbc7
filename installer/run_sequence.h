// The installer's second phase: checks the machine, removes a prior fix on a server, stops the services
// when no restart follows, runs the Server or Agent setup and starts the support service again.
#ifndef INSTALLER_RUN_SEQUENCE_H
#define INSTALLER_RUN_SEQUENCE_H

#include "common/output.h"
#include "installer/exit_codes.h"
#include "installer/install_options.h"

// Nothing changes before every check has passed; a run ending early restarts the services it stopped.
[[nodiscard]] RunOutcome RunInstallSequence(Output& output, const InstallOptions* options);

#endif
