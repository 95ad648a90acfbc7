#include "maintenance/patch_listing.h"

#include "common/output.h"
#include "common/text.h"

static void PrintAndLog(const char* message)
{
    PrintMessage(message);
    WriteLog(message);
}

void PrintPatchList(const PatchRecord* list, int count)
{
    if (count < 1) {
        PrintMessage("The velbrin utility did not find any qxFixes installed\n");
        WriteLog("The velbrin utility did not find any qxFixes installed");
        return;
    }
    char message[512];
    for (int i = 0; i < count; ++i) {
        const PatchRecord* record = &list[i];
        FormatText(message, sizeof message, "qxFix:\t\t%s", record->name);
        PrintAndLog(message);
        FormatText(message, sizeof message, "Description:\t%s", record->description);
        PrintAndLog(message);
        FormatText(message, sizeof message, "Group:\t\t%s", record->group);
        PrintAndLog(message);
        FormatText(message, sizeof message, "Date Installed:\t%s", record->installDate);
        PrintAndLog(message);
        FormatText(message, sizeof message, "Package Code:\t%s", record->packageCode);
        PrintAndLog(message);
        FormatText(message, sizeof message, "Base Product:\t%s", record->baseProductCode);
        PrintAndLog(message);
    }
}
