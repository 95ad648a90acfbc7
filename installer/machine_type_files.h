// The files replaced on the machine types that need it: the product's health data goes at the next
// start of Windows, and its machine-type settings come from the package.
#ifndef INSTALLER_MACHINE_TYPE_FILES_H
#define INSTALLER_MACHINE_TYPE_FILES_H

#include "common/output.h"

enum class [[nodiscard]] MachineTypeFiles {
    kNotNeeded,        // the machine type needs neither file
    kReplaced,         // both steps worked: the health data goes at the next start of Windows
    kReplacementFailed // a step failed, and was logged
};

// On one of the nine machine types that need it (compared whole, with case), schedules
// <root>\Data\Health.dat for deletion at the next start of Windows and copies
// <current directory>\cimom\bin\<machine type>\qpmreg.ini over <root>\cimom\bin\qpmreg.ini, logging a
// step that fails.
[[nodiscard]] MachineTypeFiles ReplaceMachineTypeFiles(Output& output, const char* machineType, const char* root);

#endif
