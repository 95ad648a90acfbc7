#include "maintenance/patch_removal.h"

#include "common/child_process.h"
#include "common/directories.h"
#include "common/guid_text.h"
#include "common/output.h"
#include "common/text.h"
#include "common/windows_installer.h"
#include "platform/os.h"

// The system directory and the command line a removal is started with.
enum { kDirectorySize = 256, kCommandLineSize = 256 };

// What RunExe returns: 1 when the process was created, 0 when it was not.
enum ProcessStart { kProcessNotCreated = 0, kProcessCreated = 1 };

// Starts "\"<directory>\\<program>\" <arguments>" for command "<program> <arguments>", with directory
// as its current directory and no window, and waits for its end. When the process was created,
// exitCode holds its exit code, or kExitCodeUnknown when that could not be read.
static ProcessStart RunExe(const char* directory, const char* command, OsDword* exitCode)
{
    char commandLine[kCommandLineSize];
    if (!QuoteProgramInDirectory(commandLine, sizeof commandLine, directory, command)) {
        ReportFormat(kToLogThenConsole,
                     "RunExe failed to create process for %s: the command line is longer than %d characters", command,
                     kCommandLineSize - 1);
        return kProcessNotCreated;
    }
    if (!RunChildAndWait(commandLine, directory, exitCode)) {
        ReportFormat(kToLogThenConsole, "RunExe failed to create process for %s", commandLine);
        return kProcessNotCreated;
    }
    return kProcessCreated;
}

// Runs command (the record's own uninstallCommand) from the system directory. Succeeds when the
// Windows Installer ran and reported success; fails when the record has no product code or patch
// code that is a braced GUID, the process could not be started, or it ended with an error.
static RemovalResult UninstallPatch(const char* command, const PatchRecord* record)
{
    ReportFormat(kToLogThenConsole, "Attempting to uninstall %s", record->name);
    if (!IsBracedGuid(record->baseProductCode) || !IsBracedGuid(record->packageCode)) {
        // Without its codes the Windows Installer would be asked to remove nothing in particular, and
        // any other text in their place would reach it as switches of its own.
        ReportFormat(kToLogThenConsole, "The patch code of qxFix %s was not found. Unable to uninstall.", record->name);
        return kRemovalFailed;
    }
    char systemDirectory[kDirectorySize];
    OsDword exitCode = kExitCodeUnknown;
    if (!GetSystemDirectoryPath(systemDirectory, sizeof systemDirectory) ||
        RunExe(systemDirectory, command, &exitCode) != kProcessCreated) {
        ReportFormat(kToLogThenConsole, "Failed to start the uninstallation of %s", record->name);
        return kRemovalFailed;
    }
    ReportFormat(kToLogThenConsole, "The qxFix %s uninstall process exited with Windows Installer return code %d",
                 record->name, static_cast<int>(exitCode));
    return IsInstallerSuccess(exitCode) ? kRemovalSucceeded : kRemovalFailed;
}

RemovalResult RemoveAllPatches(const PatchRecord* list, int count)
{
    RemovalResult result = kRemovalSucceeded;
    for (int i = 0; i < count; ++i)
        if (UninstallPatch(list[i].uninstallCommand, &list[i]) != kRemovalSucceeded) result = kRemovalFailed;
    return result;
}

RemovalResult RemovePatch(const char* name, const PatchRecord* list, int count)
{
    bool found = false;
    RemovalResult result = kRemovalSucceeded;
    for (int i = 0; i < count; ++i) {
        if (CompareIgnoreCase(name, list[i].name) != 0) continue;
        found = true;
        if (UninstallPatch(list[i].uninstallCommand, &list[i]) != kRemovalSucceeded) result = kRemovalFailed;
    }
    if (found) return result;
    ReportFormat(kToLogThenConsole, "Patch %s does not appear to be installed. Unable to uninstall.", name);
    return kRemovalFailed;
}
