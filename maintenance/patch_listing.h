// Shows the installed qxFixes for the LIST word, on the console and in the application log.
#ifndef MAINTENANCE_PATCH_LISTING_H
#define MAINTENANCE_PATCH_LISTING_H

#include "common/output.h"
#include "maintenance/patch_record.h"

// Six labelled lines per record, console then application log; a count below 1 says none was found.
void PrintPatchList(Output& output, const PatchRecord* list, int count);

#endif
