#include "installer/machine_type_files.h"

#include <string.h>

#include "common/output.h"
#include "common/text.h"
#include "platform/os.h"

static const char* const kListedMachineTypes[] = {"5917", "5918", "6594", "6052", "6104",
                                                  "6105", "6106", "6107", "6231"};

bool IsListedMachineType(const char* machineType)
{
    for (const char* listed : kListedMachineTypes)
        if (strcmp(machineType, listed) == 0) return true;
    return false;
}

// The health data file is in use while the product runs: Windows deletes it at its next start.
static int ScheduleHealthDataDeletion(const char* root)
{
    char path[256];
    if (JoinPath(path, sizeof path, root, "Data\\Health.dat") != 0) {
        WriteLogFormat("Unable to register locked file %s\\Data\\Health.dat for deletion", root);
        return -1;
    }
    if (OsMoveFileEx(path, nullptr, OS_MOVEFILE_DELAY_UNTIL_REBOOT)) {
        WriteLogFormat("Marked locked file %s for deletion", path);
        return 0;
    }
    WriteLogFormat("Unable to register locked file %s for deletion", path);
    return -1;
}

// The package carries one qpmreg.ini per machine type; the product gets the one for this machine.
// Returns -1, after logging both paths, when it could not be copied: the machine would go on with
// settings made for another type.
static int CopyMachineTypeIni(const char* machineType, const char* root)
{
    char directory[256];
    char relative[64];
    char source[256];
    char target[256];
    OsDword length = OsGetCurrentDirectory(sizeof directory, directory);
    FormatText(relative, sizeof relative, "cimom\\bin\\%s\\qpmreg.ini", machineType);
    bool formed = length > 0 && length < sizeof directory &&
                  JoinPath(source, sizeof source, directory, relative) == 0 &&
                  JoinPath(target, sizeof target, root, "cimom\\bin\\qpmreg.ini") == 0;
    if (formed && OsCopyFile(source, target, 0)) return 0;
    if (formed)
        WriteLogFormat("Unable to copy %s to %s", source, target);
    else // paths too long for the buffers are named as far as they are known
        WriteLogFormat("Unable to copy %s to %s\\cimom\\bin\\qpmreg.ini", relative, root);
    return -1;
}

int ReplaceMachineTypeFiles(const char* machineType, const char* root)
{
    if (!IsListedMachineType(machineType)) return 0;
    int scheduled = ScheduleHealthDataDeletion(root);
    int copied = CopyMachineTypeIni(machineType, root);
    return scheduled == 0 && copied == 0 ? 0 : -1;
}
