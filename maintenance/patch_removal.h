// Removes installed qxFixes by running the Windows Installer from the system directory, one child
// process at a time, each waited for to its end.
#ifndef MAINTENANCE_PATCH_REMOVAL_H
#define MAINTENANCE_PATCH_REMOVAL_H

#include "maintenance/patch_record.h"
#include "platform/os.h"

// Removes every record of the list in order, going on after a failure. Returns 1 when every removal
// succeeded (also for a count below 1), else 0.
int RemoveAllPatches(const PatchRecord* list, int count);

// Removes every record whose name equals name, letter case ignored. Returns 1 when at least one
// record had that name and each of its removals succeeded; 0 otherwise ("does not appear to be
// installed" when none had it).
int RemovePatch(const char* name, const PatchRecord* list, int count);

// Runs command (the record's own uninstallCommand) from the system directory. Returns 1 when the
// Windows Installer ran and reported success, 0 when the record has no patch code, the process
// could not be started, or it ended with an error.
int UninstallPatch(const char* command, const PatchRecord* record);

// Starts "\"<directory>\\<program>\" <arguments>" for command "<program> <arguments>", with directory
// as its current directory and no window, and waits for its end. Returns 1 when the process was
// created (exitCode then holds its exit code, or kExitCodeUnknown when that could not be read), else 0.
int RunExe(const char* directory, const char* command, OsDword* exitCode);

#endif
