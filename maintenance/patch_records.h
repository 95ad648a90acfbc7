// The list of installed qxFixes, read from the registry: the product's Patches node gives each
// qxFix's name, description, group and product code; the Windows Installer's own records give its
// patch code and install date; each record then gets the command line that removes it.
//
// Everything is read-only and reported to the debug log only. Keys are opened for reading; the
// Windows Installer tree is read in the 64-bit registry view, where the Windows Installer keeps it.
#ifndef MAINTENANCE_PATCH_RECORDS_H
#define MAINTENANCE_PATCH_RECORDS_H

#include "maintenance/patch_list.h"
#include "maintenance/patch_record.h"
#include "platform/os.h"

// Rebuilds the list from the registry: the list is emptied, then filled by GetPatchInfo with one
// record per qxFix key, completed by GetMsiPatchInfo and given the uninstall commands. Returns
// GetPatchInfo's count: -1 when the product node could not be read whole (a key or value that
// failed, or no memory for another record), 0 when it holds no qxFix, else the number of records.
// Callers take a value below 1 to mean that none are installed.
int BuildPatchList(PatchList* list);

// Adds to list one record per subkey of nodePath (below root), in enumeration order, with its name
// and the values Description, Group and BaseProductCode (value names matched without regard to
// case); BuildPatchList hands it an empty list. A key whose name does not fit a record is left
// out. Returns the list's count, or -1 when any key or value could not be opened or read, or when
// no memory could be had for another record (the walk then stops there).
int GetPatchInfo(OsKey root, const char* nodePath, PatchList* list);

// Walks every account under treePath (below root, 64-bit view) and, for each distinct product code
// of the list, the Windows Installer patch keys of that product. A record of that product whose
// name occurs in a patch's DisplayName (case-sensitive) takes the patch code and install date; the
// last match in walk order stands. A patch key whose name is not a packed GUID (32 hexadecimal
// digits) gives no patch code: it is passed over with a debug line and matches no record. Returns
// 0, or -1 when any step failed.
int GetMsiPatchInfo(OsKey root, const char* treePath, PatchRecord* list, int count);

// Composes each record's uninstallCommand from its product code and patch code.
void BuildUninstallCommands(PatchRecord* list, int count);

#endif
