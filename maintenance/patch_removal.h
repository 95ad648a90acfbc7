// Removes qxFixes with the Windows Installer from the system directory, one child at a time, each to its end.
#ifndef MAINTENANCE_PATCH_REMOVAL_H
#define MAINTENANCE_PATCH_REMOVAL_H

#include "common/output.h"
#include "maintenance/patch_record.h"

// In order, going on after a failure; true when every removal succeeded (also for a count below 1).
[[nodiscard]] bool RemoveAllPatches(Output& output, const PatchRecord* list, int count);

// Every record named name, in any case: true when one was and each removal succeeded; none gives "does
// not appear to be installed".
[[nodiscard]] bool RemovePatch(Output& output, const char* name, const PatchRecord* list, int count);

#endif
