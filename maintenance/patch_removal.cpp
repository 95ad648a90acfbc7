#include "maintenance/patch_removal.h"

#include "common/child_process.h"
#include "common/directories.h"
#include "common/guid_text.h"
#include "common/text.h"
#include "common/windows_installer.h"
#include "platform/os.h"

// The system directory and the command line a removal is started with.
enum { kDirectorySize = 256, kCommandLineSize = 256 };

// Runs "\"<directory>\\<program>\" <arguments>" in directory to its end; true when created, *exitCode
// then its code or kExitCodeUnknown. Its messages say "RunExe", as the tool's logs always have.
[[nodiscard]] static bool RunFromSystemDirectory(Output& output, const char* directory, const char* command,
                                                 OsDword* exitCode)
{
    char commandLine[kCommandLineSize];
    switch (RunChild(command, directory, directory, commandLine, sizeof commandLine, exitCode)) {
    case ChildRun::kEnded:
        return true;
    case ChildRun::kNotFormed:
        output.Format({Channel::kLog, Channel::kConsole},
                      "RunExe failed to create process for %s: the command line is longer than %d characters", command,
                      kCommandLineSize - 1);
        return false;
    case ChildRun::kNotCreated:
        output.Format({Channel::kLog, Channel::kConsole}, "RunExe failed to create process for %s", commandLine);
        return false;
    }
    return false;
}

// True when the Windows Installer ran and reported success; false without braced product and patch
// codes, when it could not start, or when it ended with an error.
[[nodiscard]] static bool UninstallPatch(Output& output, const char* command, const PatchRecord* record)
{
    output.Format({Channel::kLog, Channel::kConsole}, "Attempting to uninstall %s", record->name);
    if (!IsBracedGuid(record->baseProductCode) || !IsBracedGuid(record->packageCode)) {
        // Without codes the Windows Installer would remove nothing in particular; other text reads as switches.
        output.Format({Channel::kLog, Channel::kConsole},
                      "The patch code of qxFix %s was not found. Unable to uninstall.", record->name);
        return false;
    }
    char systemDirectory[kDirectorySize];
    OsDword exitCode = kExitCodeUnknown;
    if (!GetSystemDirectoryPath(systemDirectory, sizeof systemDirectory) ||
        !RunFromSystemDirectory(output, systemDirectory, command, &exitCode)) {
        output.Format({Channel::kLog, Channel::kConsole}, "Failed to start the uninstallation of %s", record->name);
        return false;
    }
    output.Format({Channel::kLog, Channel::kConsole},
                  "The qxFix %s uninstall process exited with Windows Installer return code %d", record->name,
                  static_cast<int>(exitCode));
    return IsInstallerSuccess(exitCode);
}

bool RemoveAllPatches(Output& output, const PatchRecord* list, int count)
{
    bool removed = true;
    for (int i = 0; i < count; ++i)
        if (!UninstallPatch(output, list[i].uninstallCommand, &list[i])) removed = false;
    return removed;
}

bool RemovePatch(Output& output, const char* name, const PatchRecord* list, int count)
{
    bool found = false;
    bool removed = true;
    for (int i = 0; i < count; ++i) {
        if (CompareIgnoreCase(name, list[i].name) != 0) continue;
        found = true;
        if (!UninstallPatch(output, list[i].uninstallCommand, &list[i])) removed = false;
    }
    if (found) return removed;
    output.Format({Channel::kLog, Channel::kConsole}, "Patch %s does not appear to be installed. Unable to uninstall.",
                  name);
    return false;
}
