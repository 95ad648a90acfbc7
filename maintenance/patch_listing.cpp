#include "maintenance/patch_listing.h"

#include "common/output.h"
#include "maintenance/patch_records.h"

void PrintPatchList(const PatchRecord* list, int count)
{
    if (!PatchesFound(count)) {
        // The last words of a run that found nothing, so the console's copy ends its line.
        Report(kToConsoleLineThenLog, "The velbrin utility did not find any qxFixes installed");
        return;
    }
    for (int i = 0; i < count; ++i) {
        const PatchRecord* record = &list[i];
        ReportFormat(kToConsoleThenLog, "qxFix:\t\t%s", record->name);
        ReportFormat(kToConsoleThenLog, "Description:\t%s", record->description);
        ReportFormat(kToConsoleThenLog, "Group:\t\t%s", record->group);
        ReportFormat(kToConsoleThenLog, "Date Installed:\t%s", record->installDate);
        ReportFormat(kToConsoleThenLog, "Package Code:\t%s", record->packageCode);
        ReportFormat(kToConsoleThenLog, "Base Product:\t%s", record->baseProductCode);
    }
}
