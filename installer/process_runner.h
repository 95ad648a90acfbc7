// Runs one of the programs the installer starts (the Windows Installer, the extra fix, the setup) as a
// hidden child process and waits for its end.
#ifndef INSTALLER_PROCESS_RUNNER_H
#define INSTALLER_PROCESS_RUNNER_H

#include "common/output.h"
#include "platform/os.h"

// Where the program a command names is taken from.
enum CommandPlace {
    kCommandAsGiven = 0,        // the command is used as it stands (its caller gives the full path)
    kCommandInCurrentDirectory, // the program is the current directory's, its path quoted
};

// Starts command without a window, in the current directory, and waits for it without a time limit.
// Returns true when the child ran, its exit code then in *exitCode (when exitCode is not null); the
// caller judges the code. When it could not be created the log has "Failed to create process for
// <command line> (Windows error <n>)", and the "Failed to create process" box has been shown, in every
// mode, where someone can see it.
[[nodiscard]] bool RunProcess(Output& output, const char* command, CommandPlace place, OsDword* exitCode);

#endif
