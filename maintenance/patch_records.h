// The installed qxFixes from the registry: name, description, group and product code from the
// product's Patches node, patch code and install date from the Windows Installer's records, then each
// removal command. What the build meets is told in the debug log only.
#ifndef MAINTENANCE_PATCH_RECORDS_H
#define MAINTENANCE_PATCH_RECORDS_H

#include "common/output.h"
#include "maintenance/patch_list.h"

// BuildPatchList's count when the product node could not be read whole.
enum { kPatchListNotRead = -1 };

// A list that could not be read counts as none, though it may hold records.
[[nodiscard]] inline bool PatchesFound(int count) { return count > 0; }

// Empties the list, then adds a record per qxFix key in registry order. kPatchListNotRead when a key
// or value of the product node failed or memory ran out; else the count (0: no qxFix).
[[nodiscard]] int BuildPatchList(Output& output, PatchList* list);

#endif
