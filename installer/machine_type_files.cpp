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

// The longest path a file is named by, its NUL included. The log names a path whole even when it is
// longer, so each path is formed in a message-sized buffer first.
static const size_t kPathSize = 256;

// The health data file is in use while the product runs: Windows deletes it at its next start.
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

// The package carries one qpmreg.ini per machine type; the product gets the one for this machine.
// Returns false, after logging both paths, when it could not be copied: the machine would go on with
// settings made for another type. Without a current directory the source is named by its place in it.
[[nodiscard]] static bool CopyMachineTypeIni(Output& output, const char* machineType, const char* root)
{
    char relative[64];
    char directory[kPathSize];
    char source[kMessageSize];
    char target[kMessageSize];
    // Every part is shorter than its buffer: a machine type has four digits, a directory and the short
    // root fewer than kPathSize characters. The length check below keeps what Windows cannot open.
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
