// Runs a child program to its end: the one way for both programs, each with its own messages.
#ifndef COMMON_CHILD_PROCESS_H
#define COMMON_CHILD_PROCESS_H

#include <stddef.h>

#include "platform/os.h"

// The exit code when the child's own cannot be read: never 0, so never success.
const OsDword kExitCodeUnknown = 0xFFFFFFFFu;

// The program's file name without quotes or directory, for messages; cut to fit name.
void ProgramFileName(const char* command, char* name, size_t size);

// How RunChild ended; the caller judges the child's exit code.
// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum class [[nodiscard]] ChildRun {
    kEnded,      // started and ended
    kNotFormed,  // the command line did not fit: nothing started
    kNotCreated, // CreateProcess failed: the last error says why
};
// clang-format on

// Forms the command line in commandLine (size bytes), runs it without a window in workingDirectory
// (null: the parent's) and waits for its end, with no time limit. With a programDirectory the program
// word is taken from there, as "\"<directory>\\<program>\"<rest>": quoted, so that a blank in the
// directory cannot start another program. On kEnded *exitCode holds the code, or kExitCodeUnknown.
ChildRun RunChild(const char* command, const char* programDirectory, const char* workingDirectory, char* commandLine,
                  size_t size, OsDword* exitCode);

#endif
