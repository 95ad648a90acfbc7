#include "installer/process_runner.h"

#include "common/child_process.h"
#include "common/dialog.h"
#include "common/directories.h"
#include "common/output.h"
#include "common/text.h"

// The longest command line CreateProcess takes, its NUL included: a command is never cut to fit.
static const size_t kCommandLineSize = 32767;
// The longest current directory Windows keeps, its NUL included: a directory that cannot be read is
// the call's own failure, with its last error.
static const size_t kDirectorySize = 260;
static const char kFailurePrefix[] = "Failed to create process for ";

// The box is shown in every mode, silent and unattended runs included, wherever someone can see it:
// the child never ran. The log gets the same text with Windows' reason, first, so that it says why
// even while the box waits, and where no one can see the box.
static void ReportCreateFailure(const char* commandLine, OsDword error)
{
    char message[sizeof kFailurePrefix + kCommandLineSize];
    char line[sizeof message + sizeof " (Windows error 4294967295)"];
    FormatText(message, sizeof message, "%s%s", kFailurePrefix, commandLine);
    FormatText(line, sizeof line, "%s (Windows error %lu)", message, static_cast<unsigned long>(error));
    Report(kToLog, line);
    ShowDialog(message, "Failed to create process", OS_MB_ICONERROR);
}

ProcessResult RunProcess(const char* command, CommandPlace place, OsDword* exitCode)
{
    // Read every time, whatever the place: the child works in it too.
    char directory[kDirectorySize];
    const char* workingDirectory = nullptr;
    OsDword directoryError = OS_ERROR_SUCCESS;
    if (GetCurrentDirectoryPath(directory, sizeof directory))
        workingDirectory = directory;
    else
        directoryError = OsGetLastError();

    // A command that cannot be formed never reaches CreateProcess; it is reported with the error that
    // Windows gave the step that failed, or with the one CreateProcess gives a command line too long.
    char commandLine[kCommandLineSize];
    bool formed = false;
    OsDword formError = OS_ERROR_FILENAME_EXCED_RANGE;
    if (place == kCommandAsGiven)
        formed = CopyText(commandLine, sizeof commandLine, command);
    else if (workingDirectory)
        formed = QuoteProgramInDirectory(commandLine, sizeof commandLine, workingDirectory, command);
    else
        formError = directoryError;
    if (!formed) {
        ReportCreateFailure(command, formError);
        return kProcessNotCreated;
    }

    OsDword code = kExitCodeUnknown;
    if (!RunChildAndWait(commandLine, workingDirectory, &code)) {
        OsDword error = OsGetLastError();
        ReportCreateFailure(commandLine, error);
        return kProcessNotCreated;
    }
    if (exitCode) *exitCode = code;
    return kProcessEnded;
}
