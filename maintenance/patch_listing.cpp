/*
 * Prints the qxFix records to the console and the application log, or a single line saying that
 * none was found.
 */
#include "maintenance/patch_listing.h"

#include "maintenance/patch_records.h"

void PrintPatchList(Output& output, const PatchRecord* list, int count)
{
    if (!PatchesFound(count)) {
        // The last words of a run that found nothing, so the console's copy ends its line.
        output.Write({Channel::kConsoleLine, Channel::kLog}, "The velbrin utility did not find any qxFixes installed");
        return;
    }
    // Each record gives six tab-aligned lines, in list order; a field stored empty prints as its
    // label with nothing after it.
    for (int i = 0; i < count; ++i) {
        const PatchRecord* record = &list[i];
        output.Format({Channel::kConsole, Channel::kLog}, "qxFix:\t\t%s", record->name);
        output.Format({Channel::kConsole, Channel::kLog}, "Description:\t%s", record->description);
        output.Format({Channel::kConsole, Channel::kLog}, "Group:\t\t%s", record->group);
        output.Format({Channel::kConsole, Channel::kLog}, "Date Installed:\t%s", record->installDate);
        output.Format({Channel::kConsole, Channel::kLog}, "Package Code:\t%s", record->packageCode);
        output.Format({Channel::kConsole, Channel::kLog}, "Base Product:\t%s", record->baseProductCode);
    }
}
