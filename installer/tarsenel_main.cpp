#include "installer/tarsenel_main.h"

#include <string.h>

#include "common/output.h"
#include "common/text.h"
#include "installer/command_line.h"
#include "installer/install_options.h"
#include "installer/installer_output.h"
#include "installer/run_sequence.h"
#include "platform/os.h"

// The room the first line gives the words; longer words are cut there.
enum { kStartLineSize = 2048 };

// Program, version and words, so that a log read later says which run did what. False when it could
// not be written: the run would leave no trace.
[[nodiscard]] static bool LogRunStart(Output& output, int argc, char* argv[])
{
    char version[32];
    if (!OsGetProgramVersion(version, sizeof version))
        (void)CopyText(version, sizeof version, "(unknown version)"); // fits
    char line[kStartLineSize];
    // Words that do not fit are cut: the line is still the run's first.
    (void)FormatText(line, sizeof line, "tarsenel %s started with the words: ", version);
    for (int i = 1; i < argc; ++i) {
        size_t length = strlen(line);
        (void)FormatText(line + length, sizeof line - length, i > 1 ? " %s" : "%s", argv[i]);
    }
    output.Log(line);
    return !output.LinesLost();
}

// The command line, then the machine.
[[nodiscard]] static RunOutcome RunInstaller(Output& output, int argc, char* argv[])
{
    InstallOptions options;
    switch (RunCommandLinePhase(output, argc, argv, &options)) {
    case CommandLineResult::kRefused:
        return RunOutcome::kCommandLineRefused;
    case CommandLineResult::kHelpShown:
        return RunOutcome::kHelpShown;
    case CommandLineResult::kAccepted:
        break;
    }
    return RunInstallSequence(output, &options);
}

InstallExitCode TarsenelMain(int argc, char* argv[])
{
    Output output = MakeInstallerOutput();
    ExitCodeConvention convention = WantsWindowsInstallerExitCodes(argc, argv) ? ExitCodeConvention::kWindowsInstaller
                                                                               : ExitCodeConvention::kInstaller;
    // The log-failure box has been shown where someone can see it; there is no log to end.
    if (!LogRunStart(output, argc, argv)) return ExitCodeOf(RunOutcome::kLogNotWritable, convention);
    InstallExitCode exitCode = ExitCodeOf(RunInstaller(output, argc, argv), convention);
    output.LogFormat("Exiting with code %d", static_cast<int>(exitCode));
    return exitCode;
}
