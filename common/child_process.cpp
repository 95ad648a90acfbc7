#include "common/child_process.h"

#include <string.h>

#include "common/text.h"
#include "platform/scoped_handle.h"

namespace
{

// A command's program word (its first word, or its first quoted text) and the rest after it.
struct ProgramWord {
    const char* program;
    size_t length;
    const char* rest;
};

} // namespace

[[nodiscard]] static ProgramWord SplitProgramWord(const char* command)
{
    while (*command == ' ' || *command == '\t')
        ++command;
    ProgramWord word;
    if (*command == '"') {
        word.program = command + 1;
        const char* close = strchr(word.program, '"');
        word.length = close ? static_cast<size_t>(close - word.program) : strlen(word.program);
        word.rest = close ? close + 1 : word.program + word.length;
    } else {
        word.program = command;
        word.length = strcspn(command, " \t");
        word.rest = command + word.length;
    }
    return word;
}

void ProgramFileName(const char* command, char* name, size_t size)
{
    ProgramWord word = SplitProgramWord(command);
    const char* begin = word.program;
    for (const char* c = word.program; c < word.program + word.length; ++c)
        if (*c == '\\') begin = c + 1;
    CopyTextPart(name, size, begin, static_cast<size_t>(word.program + word.length - begin));
}

// "\"<directory>\\<program>\"<rest>" from "<program><rest>". Returns false when it does not fit.
[[nodiscard]] static bool QuoteProgramInDirectory(char* commandLine, size_t size, const char* directory,
                                                  const char* command)
{
    ProgramWord word = SplitProgramWord(command);
    // JoinPath with "" ends the directory with exactly one backslash.
    if (size < 2 || !JoinPath(commandLine + 1, size - 1, directory, "")) return false;
    commandLine[0] = '"';
    size_t used = strlen(commandLine);
    return FormatText(commandLine + used, size - used, "%.*s\"%s", static_cast<int>(word.length), word.program,
                      word.rest);
}

// False when the child could not be created, with CreateProcess's last error.
[[nodiscard]] static bool RunChildAndWait(char* commandLine, const char* workingDirectory, OsDword* exitCode)
{
    OsProcessInformation process;
    memset(&process, 0, sizeof process);
    if (!OsCreateProcess(commandLine, OS_CREATE_NO_WINDOW, workingDirectory, &process)) return false;
    // Closed in reverse order: the process handle first.
    ScopedKernelHandle thread(process.hThread);
    ScopedKernelHandle child(process.hProcess);
    // A failed wait says nothing of the child's end: its code is unknown, never success.
    if (OsWaitForSingleObject(child.Get(), OS_INFINITE) != OS_WAIT_OBJECT_0 ||
        !OsGetExitCodeProcess(child.Get(), exitCode))
        *exitCode = kExitCodeUnknown;
    return true;
}

ChildRun RunChild(const char* command, const char* programDirectory, const char* workingDirectory, char* commandLine,
                  size_t size, OsDword* exitCode)
{
    bool formed = programDirectory ? QuoteProgramInDirectory(commandLine, size, programDirectory, command)
                                   : CopyText(commandLine, size, command);
    if (!formed) return ChildRun::kNotFormed;
    return RunChildAndWait(commandLine, workingDirectory, exitCode) ? ChildRun::kEnded : ChildRun::kNotCreated;
}
