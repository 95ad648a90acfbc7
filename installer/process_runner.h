// Runs one of the programs the installer starts (the Windows Installer, the extra fix, the setup) as a
// hidden child process and waits for its end.
#ifndef INSTALLER_PROCESS_RUNNER_H
#define INSTALLER_PROCESS_RUNNER_H

#include "platform/os.h"

// Where the program a command names is taken from.
enum CommandPlace {
    kCommandAsGiven = 0,        // the command is used as it stands (its caller gives the full path)
    kCommandInCurrentDirectory, // the program is the current directory's, its path quoted
};

// Whether the child ran. Its exit code is no part of this: the caller judges it.
enum ProcessResult {
    kProcessEnded = 0,      // the child was started and has ended
    kProcessNotCreated = 1, // the child could not be created
};

// Starts command without a window, in the current directory, and waits for it without a time limit.
// On kProcessEnded the child's exit code is in *exitCode (when exitCode is not null). On
// kProcessNotCreated the log has "Failed to create process for <command line> (Windows error <n>)",
// and the "Failed to create process" box has been shown, in every mode, where someone can see it.
ProcessResult RunProcess(const char* command, CommandPlace place, OsDword* exitCode);

#endif
