// On the machine types that need it: the health data goes at the next start, qpmreg.ini from the package.
#ifndef INSTALLER_MACHINE_TYPE_FILES_H
#define INSTALLER_MACHINE_TYPE_FILES_H

#include "common/output.h"

// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum class [[nodiscard]] MachineTypeFiles {
    kNotNeeded,        // the machine type needs neither file
    kReplaced,         // both steps worked; the health data goes at the next start
    kReplacementFailed // a step failed, and was logged
};
// clang-format on

// On one of the nine listed types (compared whole, with case), schedules <root>\Data\Health.dat for
// deletion and copies cimom\bin\<machine type>\qpmreg.ini from the current directory over
// <root>\cimom\bin\qpmreg.ini, logging a step that fails.
[[nodiscard]] MachineTypeFiles ReplaceMachineTypeFiles(Output& output, const char* machineType, const char* root);

#endif
