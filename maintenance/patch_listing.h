// Shows the installed qxFixes for the LIST word, on the console and in the application log.
#ifndef MAINTENANCE_PATCH_LISTING_H
#define MAINTENANCE_PATCH_LISTING_H

#include "common/output.h"
#include "maintenance/patch_record.h"

// Six labelled lines per record, each to the console and then to the application log. A count that
// says no qxFix was found (BuildPatchList's, below 1) gives the "did not find any qxFixes" message.
void PrintPatchList(Output& output, const PatchRecord* list, int count);

#endif
