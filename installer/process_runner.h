// Runs one command line as a hidden child process and waits for its end.
#ifndef INSTALLER_PROCESS_RUNNER_H
#define INSTALLER_PROCESS_RUNNER_H

#include "platform/os.h"

// Where the program a command names is taken from.
enum CommandPlace {
    kCommandAsGiven = 0,        // the command is used as it stands (its caller gives the full path)
    kCommandInCurrentDirectory, // the program is the current directory's, its path quoted
};

// Starts command without a window, in the current directory, and waits for it without a time limit.
// Returns 0 when the child was started and has ended (its exit code then in *exitCode, when exitCode
// is not null), or 1 when it could not be created: the log then has "Failed to create process for
// <command line> (Windows error <n>)", and the "Failed to create process" box has been shown, in
// every mode, where someone can see it.
int RunProcess(const char* command, CommandPlace place, OsDword* exitCode);

#endif
