// Removes installed qxFixes for the REMOVE word: the Windows Installer is run from the system
// directory for each record to remove, one child process at a time, each waited for to its end.
#ifndef MAINTENANCE_PATCH_REMOVAL_H
#define MAINTENANCE_PATCH_REMOVAL_H

#include "common/output.h"
#include "maintenance/patch_record.h"

// Removes every record of the list in order, going on after a failure. Succeeds (true) when every
// removal succeeded, and also for a count below 1.
[[nodiscard]] bool RemoveAllPatches(Output& output, const PatchRecord* list, int count);

// Removes every record whose name equals name, letter case ignored. Succeeds when at least one
// record had that name and each of its removals succeeded; fails with "does not appear to be
// installed" when none had it.
[[nodiscard]] bool RemovePatch(Output& output, const char* name, const PatchRecord* list, int count);

#endif
