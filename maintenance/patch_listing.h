// Prints the list of installed qxFixes, on the console and in the application log.
#ifndef MAINTENANCE_PATCH_LISTING_H
#define MAINTENANCE_PATCH_LISTING_H

#include "maintenance/patch_record.h"

// Six labelled lines per record, each to the console and then to the application log; a count
// below 1 gives the "did not find any qxFixes" message instead.
void PrintPatchList(const PatchRecord* list, int count);

#endif
