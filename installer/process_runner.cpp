#include "installer/process_runner.h"

#include <string.h>

#include "common/text.h"

// The longest command line CreateProcess takes, its NUL included.
static const size_t kCommandLineSize = 32767;
// The longest current directory Windows keeps, its NUL included.
static const OsDword kDirectorySize = 260;
static const char kFailurePrefix[] = "Failed to create process for ";
// Handed back as the exit code of a child whose real exit code cannot be read.
static const OsDword kExitCodeUnknown = 0xFFFFFFFFu;

// Puts the current directory in front of the command's program, in double quotes, so that a blank
// in the directory cannot make Windows start some other program:
//     "<directory>\<program>" <rest of the command>
// The program is the command's first word (up to a blank or tab, or a quoted name). Returns 0, or -1
// when the result does not fit.
static int PrefixProgramWithDirectory(char* commandLine, size_t size, const char* directory, const char* command)
{
    if (strlen(command) >= size) return -1;
    while (*command == ' ' || *command == '\t')
        ++command;
    const char* program = command;
    size_t programLength = 0;
    const char* rest = NULL;
    if (*command == '"') {
        program = command + 1;
        const char* close = strchr(program, '"');
        programLength = close ? static_cast<size_t>(close - program) : strlen(program);
        rest = close ? close + 1 : program + programLength;
    } else {
        programLength = strcspn(command, " \t");
        rest = command + programLength;
    }
    size_t directoryLength = strlen(directory);
    const char* separator = directoryLength > 0 && directory[directoryLength - 1] == '\\' ? "" : "\\";
    return FormatText(commandLine, size, "\"%s%s%.*s\"%s", directory, separator, static_cast<int>(programLength),
                      program, rest);
}

// The box is shown in every mode, silent and unattended runs included: it is the only word the
// user gets that the child never ran.
static void ReportCreateFailure(const char* commandLine)
{
    char message[sizeof kFailurePrefix + kCommandLineSize];
    FormatText(message, sizeof message, "%s%s", kFailurePrefix, commandLine);
    OsMessageBox(NULL, message, "Failed to create process", OS_MB_OK | OS_MB_ICONERROR);
}

int RunProcess(const char* command, int prefixWithCurrentDirectory, OsDword* exitCode)
{
    // Read every time, whatever the switch: the child works in it too.
    char directory[kDirectorySize];
    OsDword directoryLength = OsGetCurrentDirectory(sizeof directory, directory);
    const char* workingDirectory = directoryLength > 0 && directoryLength < sizeof directory ? directory : NULL;

    char commandLine[kCommandLineSize];
    int formed = -1;
    if (!prefixWithCurrentDirectory)
        formed = CopyText(commandLine, sizeof commandLine, command);
    else if (workingDirectory)
        formed = PrefixProgramWithDirectory(commandLine, sizeof commandLine, workingDirectory, command);

    OsProcessInformation process;
    memset(&process, 0, sizeof process);
    if (formed != 0 || !OsCreateProcess(commandLine, OS_CREATE_NO_WINDOW, workingDirectory, &process)) {
        ReportCreateFailure(formed == 0 ? commandLine : command);
        return 1;
    }

    OsWaitForSingleObject(process.hProcess, OS_INFINITE);
    OsDword code = kExitCodeUnknown;
    if (!OsGetExitCodeProcess(process.hProcess, &code)) code = kExitCodeUnknown;
    OsCloseHandle(process.hProcess);
    OsCloseHandle(process.hThread);
    if (exitCode) *exitCode = code;
    return 0;
}
