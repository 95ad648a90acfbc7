// The installer's output: its log alone, always on, in the Windows directory, where administrators
// and deployment systems look for it whoever ran the installer.
#ifndef INSTALLER_INSTALLER_OUTPUT_H
#define INSTALLER_INSTALLER_OUTPUT_H

#include "common/korvane.h"
#include "common/output.h"

#define INSTALLER_LOG_NAME "tarsenel_" PATCH_VERSION ".log"

// The output of one run. When the Windows directory cannot be read, or the path does not fit, the
// path is left empty: every line then ends in the open-failure box.
[[nodiscard]] Output MakeInstallerOutput();

#endif
