// Runs one command line as a hidden child process and waits for its end.
#ifndef INSTALLER_PROCESS_RUNNER_H
#define INSTALLER_PROCESS_RUNNER_H

#include "platform/os.h"

// Starts command without a window, in the current directory, and waits for it without a time limit.
// With prefixWithCurrentDirectory set, the program (the command's first word) is taken from the
// current directory, its path enclosed in double quotes; with 0 the command is used as given.
// Returns 0 when the child was started and has ended (its exit code then in *exitCode, when
// exitCode is not NULL), or 1 when it could not be created: the "Failed to create process" box has
// then been shown.
int RunProcess(const char* command, int prefixWithCurrentDirectory, OsDword* exitCode);

#endif
