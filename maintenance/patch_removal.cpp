#include "maintenance/patch_removal.h"

#include <string.h>

#include "common/installer_exit_codes.h"
#include "common/output.h"
#include "common/text.h"

enum { kDirectorySize = 256, kCommandLineSize = 256 };

static const OsDword kExitCodeUnknown = 0xFFFFFFFFu;

// Application log first, then the console.
static void LogAndPrint(const char* message)
{
    WriteLog(message);
    PrintMessage(message);
}

int RunExe(const char* directory, const char* command, OsDword* exitCode)
{
    char message[kMessageSize];
    // The program's path is quoted, so that a directory with blanks cannot make Windows start
    // another program; the arguments follow unchanged.
    const char* blank = strchr(command, ' ');
    int programLength = static_cast<int>(blank ? blank - command : strlen(command));
    char commandLine[kCommandLineSize];
    if (FormatText(commandLine, sizeof commandLine, "\"%s\\%.*s\"%s", directory, programLength, command,
                   blank ? blank : "") != 0) {
        FormatText(message, sizeof message,
                   "RunExe failed to create process for %s: the command line is longer than %d characters", command,
                   kCommandLineSize - 1);
        LogAndPrint(message);
        return 0;
    }
    OsProcessInformation process;
    memset(&process, 0, sizeof process);
    if (!OsCreateProcess(commandLine, OS_CREATE_NO_WINDOW, directory, &process)) {
        FormatText(message, sizeof message, "RunExe failed to create process for %s", commandLine);
        LogAndPrint(message);
        return 0;
    }
    OsWaitForSingleObject(process.hProcess, OS_INFINITE);
    if (!OsGetExitCodeProcess(process.hProcess, exitCode)) *exitCode = kExitCodeUnknown;
    OsCloseHandle(process.hProcess);
    OsCloseHandle(process.hThread);
    return 1;
}

int UninstallPatch(const char* command, const PatchRecord* record)
{
    char message[kMessageSize];
    FormatText(message, sizeof message, "Attempting to uninstall %s", record->name);
    LogAndPrint(message);
    if (record->packageCode[0] == 0) {
        // Without its patch code the Windows Installer would be asked to remove nothing in particular.
        FormatText(message, sizeof message, "The patch code of qxFix %s was not found. Unable to uninstall.",
                   record->name);
        LogAndPrint(message);
        return 0;
    }
    char windowsDirectory[kDirectorySize];
    char systemDirectory[kDirectorySize];
    OsDword length = OsGetWindowsDirectory(windowsDirectory, sizeof windowsDirectory);
    OsDword exitCode = kExitCodeUnknown;
    if (length == 0 || length >= sizeof windowsDirectory ||
        FormatText(systemDirectory, sizeof systemDirectory, "%s\\system32", windowsDirectory) != 0 ||
        !RunExe(systemDirectory, command, &exitCode)) {
        FormatText(message, sizeof message, "Failed to start the uninstallation of %s", record->name);
        LogAndPrint(message);
        return 0;
    }
    FormatText(message, sizeof message, "The qxFix %s uninstall process exited with Windows Installer return code %d",
               record->name, static_cast<int>(exitCode));
    LogAndPrint(message);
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
    int found = 0;
    int result = 1;
    for (int i = 0; i < count; ++i) {
        if (CompareIgnoreCase(name, list[i].name) != 0) continue;
        found = 1;
        if (!UninstallPatch(list[i].uninstallCommand, &list[i])) result = 0;
    }
    if (found) return result;
    char message[kMessageSize];
    FormatText(message, sizeof message, "Patch %s does not appear to be installed. Unable to uninstall.", name);
    LogAndPrint(message);
    return 0;
}
