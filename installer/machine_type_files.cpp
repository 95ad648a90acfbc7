#include "installer/machine_type_files.h"

#include <string.h>

#include "common/directories.h"
#include "common/text.h"
#include "platform/os.h"

static const char* const kListedMachineTypes[] = {"5917", "5918", "6594", "6052", "6104",
                                                  "6105", "6106", "6107", "6231"};

[[nodiscard]] static bool IsListedMachineType(const char* machineType)
{
    for (const char* listed : kListedMachineTypes)
        if (strcmp(machineType, listed) == 0) return true;
    return false;
}

// With its NUL. The log names a longer path whole, so paths are formed in message-sized buffers first.
static const size_t kPathSize = 256;

// In use while the product runs: Windows deletes it at its next start.
[[nodiscard]] static bool ScheduleHealthDataDeletion(Output& output, const char* root)
{
    char path[kMessageSize];
    bool formed = JoinPath(path, sizeof path, root, "Data\\Health.dat") && strlen(path) < kPathSize;
    if (formed && OsMoveFileEx(path, nullptr, OS_MOVEFILE_DELAY_UNTIL_REBOOT)) {
        output.LogFormat("Marked locked file %s for deletion", path);
        return true;
    }
    output.LogFormat("Unable to register locked file %s for deletion", path);
    return false;
}

// The package's qpmreg.ini for this type; false, with both paths logged, when not copied (the machine
// would keep another type's settings). Without a current directory the source is named relative.
[[nodiscard]] static bool CopyMachineTypeIni(Output& output, const char* machineType, const char* root)
{
    char relative[64];
    char directory[kPathSize];
    char source[kMessageSize];
    char target[kMessageSize];
    // Each part fits its buffer (a four-digit type, the short root); the check below keeps out longer paths.
    (void)FormatText(relative, sizeof relative, "cimom\\bin\\%s\\qpmreg.ini", machineType);
    bool inDirectory = GetCurrentDirectoryPath(directory, sizeof directory);
    if (inDirectory)
        (void)JoinPath(source, sizeof source, directory, relative);
    else
        (void)CopyText(source, sizeof source, relative);
    (void)JoinPath(target, sizeof target, root, "cimom\\bin\\qpmreg.ini");
    bool formed = inDirectory && strlen(source) < kPathSize && strlen(target) < kPathSize;
    if (formed && OsCopyFile(source, target, 0)) return true;
    output.LogFormat("Unable to copy %s to %s", source, target);
    return false;
}

MachineTypeFiles ReplaceMachineTypeFiles(Output& output, const char* machineType, const char* root)
{
    if (!IsListedMachineType(machineType)) return MachineTypeFiles::kNotNeeded;
    bool scheduled = ScheduleHealthDataDeletion(output, root);
    bool copied = CopyMachineTypeIni(output, machineType, root);
    return scheduled && copied ? MachineTypeFiles::kReplaced : MachineTypeFiles::kReplacementFailed;
}
