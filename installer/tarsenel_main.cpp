#include "installer/tarsenel_main.h"

#include <string.h>

#include "common/output.h"
#include "common/text.h"
#include "installer/command_line.h"
#include "installer/exit_codes.h"
#include "installer/install_options.h"
#include "installer/run_sequence.h"
#include "platform/os.h"

// The room the first line gives the words; longer words are cut there.
enum { kStartLineSize = 2048 };

// The run's first line: the program, its version and its words, so that a log read later says which
// run did what. Returns false when it could not be written: such a run would leave no trace.
static bool LogRunStart(int argc, char* argv[])
{
    char version[32];
    if (!OsGetProgramVersion(version, sizeof version)) CopyText(version, sizeof version, "(unknown version)");
    char line[kStartLineSize];
    FormatText(line, sizeof line, "tarsenel %s started with the words: ", version);
    for (int i = 1; i < argc; ++i) {
        size_t length = strlen(line);
        FormatText(line + length, sizeof line - length, i > 1 ? " %s" : "%s", argv[i]);
    }
    Report(kToLog, line);
    return !LogLinesLost();
}

// The command line, then the machine.
static RunOutcome RunInstaller(int argc, char* argv[])
{
    InstallOptions options;
    switch (RunCommandLinePhase(argc, argv, &options)) {
    case CommandLineResult::kRefused:
        return RunOutcome::kCommandLineRefused;
    case CommandLineResult::kHelpShown:
        return RunOutcome::kHelpShown;
    case CommandLineResult::kAccepted:
        break;
    }
    return RunInstallSequence(&options);
}

int TarsenelMain(int argc, char* argv[])
{
    UseInstallerOutputSettings();
    ExitCodeConvention convention = WantsWindowsInstallerExitCodes(argc, argv) ? ExitCodeConvention::kWindowsInstaller
                                                                               : ExitCodeConvention::kInstaller;
    // The log-failure box has been shown where someone can see it; there is no log to end.
    if (!LogRunStart(argc, argv)) return ExitCodeOf(RunOutcome::kLogNotWritable, convention);
    int exitCode = ExitCodeOf(RunInstaller(argc, argv), convention);
    ReportFormat(kToLog, "Exiting with code %d", exitCode);
    return exitCode;
}
