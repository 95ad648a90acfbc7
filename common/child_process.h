// Starting a child program, waiting for its end and reading its exit code: the one way both programs
// do it. Each program keeps its own messages and its own rule of where the program lives.
#ifndef COMMON_CHILD_PROCESS_H
#define COMMON_CHILD_PROCESS_H

#include <stddef.h>

#include "platform/os.h"

// The exit code handed back when the child's real one cannot be read: never 0, so never success.
const OsDword kExitCodeUnknown = 0xFFFFFFFFu;

// The program's file name, without quotes or directory, for messages (cut to name's size bytes).
void ProgramFileName(const char* command, char* name, size_t size);

// How RunChild ended. The child's exit code is no part of this: the caller judges it.
enum class [[nodiscard]] ChildRun {
    kEnded,      // the child was started and has ended
    kNotFormed,  // the command line did not fit its buffer: nothing was started
    kNotCreated, // CreateProcess refused the command line: the last error says why
};

// Forms the command line into commandLine (size bytes), starts it without a window in
// workingDirectory (the parent's own when null), waits for its end without a time limit and closes
// its handles. The command is used as it stands when programDirectory is null. Otherwise its program
// (its first word after blanks and tabs, or the text between its first pair of double quotes) is
// taken from programDirectory, as "\"<directory>\\<program>\"<rest>": quoted, so that a blank in the
// directory cannot make Windows start another program. On kEnded the exit code is in *exitCode,
// kExitCodeUnknown when it cannot be read.
ChildRun RunChild(const char* command, const char* programDirectory, const char* workingDirectory, char* commandLine,
                  size_t size, OsDword* exitCode);

#endif
