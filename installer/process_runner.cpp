#include "installer/process_runner.h"

#include "common/child_process.h"
#include "common/directories.h"
#include "common/text.h"

// The longest command line CreateProcess takes, its NUL included: a command is never cut to fit.
static const size_t kCommandLineSize = 32767;
// MAX_PATH, the longest current directory: one that cannot be read fails with its own last error.
static const size_t kDirectorySize = 260;
static const char kFailurePrefix[] = "Failed to create process for ";

// Shown in every mode, silent included: the child never ran. Logged first, with Windows' reason, so
// the log says why even while the box waits.
static void ReportCreateFailure(Output& output, const char* commandLine, OsDword error)
{
    char message[sizeof kFailurePrefix + kCommandLineSize];
    char line[sizeof message + sizeof " (Windows error 4294967295)"];
    // Sized for the longest command line: both always fit.
    (void)FormatText(message, sizeof message, "%s%s", kFailurePrefix, commandLine);
    (void)FormatText(line, sizeof line, "%s (Windows error %lu)", message, static_cast<unsigned long>(error));
    output.LogAndShow(line, Dialog{message, "Failed to create process", OS_MB_ICONERROR});
}

bool RunProcess(Output& output, const char* command, CommandPlace place, OsDword* exitCode)
{
    // Read every time, whatever the place: the child works in it too.
    char directory[kDirectorySize];
    const char* workingDirectory = nullptr;
    if (GetCurrentDirectoryPath(directory, sizeof directory)) {
        workingDirectory = directory;
    } else if (place == kCommandInCurrentDirectory) {
        ReportCreateFailure(output, command, OsGetLastError());
        return false;
    }

    // A command line that cannot be formed gets CreateProcess's error for one too long.
    char commandLine[kCommandLineSize];
    OsDword code = kExitCodeUnknown;
    const char* programDirectory = place == kCommandInCurrentDirectory ? workingDirectory : nullptr;
    switch (RunChild(command, programDirectory, workingDirectory, commandLine, sizeof commandLine, &code)) {
    case ChildRun::kNotFormed:
        ReportCreateFailure(output, command, OS_ERROR_FILENAME_EXCED_RANGE);
        return false;
    case ChildRun::kNotCreated:
        ReportCreateFailure(output, commandLine, OsGetLastError());
        return false;
    case ChildRun::kEnded:
        break;
    }
    if (exitCode) *exitCode = code;
    return true;
}
