// The installer's log alone, always on, in the Windows directory, where administrators look for it.
#ifndef INSTALLER_INSTALLER_OUTPUT_H
#define INSTALLER_INSTALLER_OUTPUT_H

#include "common/korvane.h"
#include "common/output.h"

#define INSTALLER_LOG_NAME "tarsenel_" PATCH_VERSION ".log"

// Without a Windows directory, or a path that fits, every line ends in the open-failure box.
[[nodiscard]] Output MakeInstallerOutput();

#endif
