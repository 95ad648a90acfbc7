#include "maintenance/patch_removal.h"

#include "common/child_process.h"
#include "common/installer_exit_codes.h"
#include "common/output.h"
#include "common/text.h"

// The Windows and system directories and the command line a removal is started with.
enum { kDirectorySize = 256, kCommandLineSize = 256 };

int RunExe(const char* directory, const char* command, OsDword* exitCode)
{
    char commandLine[kCommandLineSize];
    if (QuoteProgramInDirectory(commandLine, sizeof commandLine, directory, command) != 0) {
        WriteFormatted(LogAndPrint,
                       "RunExe failed to create process for %s: the command line is longer than %d characters", command,
                       kCommandLineSize - 1);
        return 0;
    }
    if (!RunChildAndWait(commandLine, directory, exitCode)) {
        WriteFormatted(LogAndPrint, "RunExe failed to create process for %s", commandLine);
        return 0;
    }
    return 1;
}

int UninstallPatch(const char* command, const PatchRecord* record)
{
    WriteFormatted(LogAndPrint, "Attempting to uninstall %s", record->name);
    if (record->packageCode[0] == 0) {
        // Without its patch code the Windows Installer would be asked to remove nothing in particular.
        WriteFormatted(LogAndPrint, "The patch code of qxFix %s was not found. Unable to uninstall.", record->name);
        return 0;
    }
    char windowsDirectory[kDirectorySize];
    char systemDirectory[kDirectorySize];
    OsDword length = OsGetWindowsDirectory(windowsDirectory, sizeof windowsDirectory);
    OsDword exitCode = kExitCodeUnknown;
    if (length == 0 || length >= sizeof windowsDirectory ||
        FormatText(systemDirectory, sizeof systemDirectory, "%s\\system32", windowsDirectory) != 0 ||
        !RunExe(systemDirectory, command, &exitCode)) {
        WriteFormatted(LogAndPrint, "Failed to start the uninstallation of %s", record->name);
        return 0;
    }
    WriteFormatted(LogAndPrint, "The qxFix %s uninstall process exited with Windows Installer return code %d",
                   record->name, static_cast<int>(exitCode));
    return IsInstallerSuccess(exitCode) ? 1 : 0;
}

int RemoveAllPatches(const PatchRecord* list, int count)
{
    int result = 1;
    for (int i = 0; i < count; ++i)
        if (!UninstallPatch(list[i].uninstallCommand, &list[i])) result = 0;
    return result;
}

int RemovePatch(const char* name, const PatchRecord* list, int count)
{
    bool found = false;
    int result = 1;
    for (int i = 0; i < count; ++i) {
        if (CompareIgnoreCase(name, list[i].name) != 0) continue;
        found = true;
        if (!UninstallPatch(list[i].uninstallCommand, &list[i])) result = 0;
    }
    if (found) return result;
    WriteFormatted(LogAndPrint, "Patch %s does not appear to be installed. Unable to uninstall.", name);
    return 0;
}
