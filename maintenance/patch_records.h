// Builds the list of installed qxFixes that LIST shows and REMOVE acts on, from the registry: the
// product's Patches node gives each qxFix's name, description, group and product code; the Windows
// Installer's own records give its patch code and install date; each record then gets the command
// line that removes it. What the build meets on the way is told in the debug log only.
#ifndef MAINTENANCE_PATCH_RECORDS_H
#define MAINTENANCE_PATCH_RECORDS_H

#include "common/output.h"
#include "maintenance/patch_list.h"

// BuildPatchList's count when the product node could not be read whole.
enum { kPatchListNotRead = -1 };

// Whether a count of BuildPatchList holds any qxFix: a list that could not be read counts as none,
// though it may hold records.
[[nodiscard]] inline bool PatchesFound(int count) { return count > 0; }

// Rebuilds the list from the registry: the list is emptied, then one record is added per qxFix key,
// in the order the registry gives them, completed from the Windows Installer's records and given
// its uninstall command. Returns kPatchListNotRead when a key or value of the product node failed,
// or no memory could be had for another record; else the number of records (0 when the node holds
// no qxFix).
[[nodiscard]] int BuildPatchList(Output& output, PatchList* list);

#endif
