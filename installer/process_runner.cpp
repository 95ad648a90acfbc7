#include "installer/process_runner.h"

#include "common/child_process.h"
#include "common/text.h"

// The longest command line CreateProcess takes, its NUL included: a command is never cut to fit.
static const size_t kCommandLineSize = 32767;
// The longest current directory Windows keeps, its NUL included.
static const OsDword kDirectorySize = 260;
static const char kFailurePrefix[] = "Failed to create process for ";

// The box is shown in every mode, silent and unattended runs included: it is the only word the
// user gets that the child never ran.
static void ReportCreateFailure(const char* commandLine)
{
    char message[sizeof kFailurePrefix + kCommandLineSize];
    FormatText(message, sizeof message, "%s%s", kFailurePrefix, commandLine);
    OsMessageBox(nullptr, message, "Failed to create process", OS_MB_OK | OS_MB_ICONERROR);
}

int RunProcess(const char* command, CommandPlace place, OsDword* exitCode)
{
    // Read every time, whatever the place: the child works in it too.
    char directory[kDirectorySize];
    OsDword directoryLength = OsGetCurrentDirectory(sizeof directory, directory);
    const char* workingDirectory = directoryLength > 0 && directoryLength < sizeof directory ? directory : nullptr;

    char commandLine[kCommandLineSize];
    int formed = -1;
    if (place == kCommandAsGiven)
        formed = CopyText(commandLine, sizeof commandLine, command);
    else if (workingDirectory)
        formed = QuoteProgramInDirectory(commandLine, sizeof commandLine, workingDirectory, command);

    OsDword code = kExitCodeUnknown;
    if (formed != 0 || !RunChildAndWait(commandLine, workingDirectory, &code)) {
        ReportCreateFailure(formed == 0 ? commandLine : command);
        return 1;
    }
    if (exitCode) *exitCode = code;
    return 0;
}
