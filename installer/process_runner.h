// Runs a program the installer starts as a hidden child, and waits for its end.
#ifndef INSTALLER_PROCESS_RUNNER_H
#define INSTALLER_PROCESS_RUNNER_H

#include "common/output.h"
#include "platform/os.h"

// Where the program a command names is taken from.
enum CommandPlace {
    kCommandAsGiven = 0,        // as it stands: the caller gives the full path
    kCommandInCurrentDirectory, // the program is the current directory's, its path quoted
};

// Runs command in the current directory, with no time limit. True when the child ran, its code then in
// *exitCode (when not null) for the caller to judge. Otherwise the log has "Failed to create process
// for <command line> (Windows error <n>)" and the box has been shown, in every mode.
[[nodiscard]] bool RunProcess(Output& output, const char* command, CommandPlace place, OsDword* exitCode);

#endif
