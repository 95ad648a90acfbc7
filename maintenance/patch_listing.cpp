#include "maintenance/patch_listing.h"

#include "common/output.h"
#include "common/text.h"

void PrintPatchList(const PatchRecord* list, int count)
{
    if (count < 1) {
        PrintMessage("The velbrin utility did not find any qxFixes installed\n");
        WriteLog("The velbrin utility did not find any qxFixes installed");
        return;
    }
    for (int i = 0; i < count; ++i) {
        const PatchRecord* record = &list[i];
        WriteFormatted(PrintAndLog, "qxFix:\t\t%s", record->name);
        WriteFormatted(PrintAndLog, "Description:\t%s", record->description);
        WriteFormatted(PrintAndLog, "Group:\t\t%s", record->group);
        WriteFormatted(PrintAndLog, "Date Installed:\t%s", record->installDate);
        WriteFormatted(PrintAndLog, "Package Code:\t%s", record->packageCode);
        WriteFormatted(PrintAndLog, "Base Product:\t%s", record->baseProductCode);
    }
}
