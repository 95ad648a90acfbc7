#include "installer/tarsenel_main.h"

#include "common/output.h"
#include "installer/command_line.h"
#include "installer/install_options.h"
#include "installer/run_sequence.h"

int TarsenelMain(int argc, char* argv[])
{
    UseInstallerOutputSettings();
    InstallOptions options;
    int exitCode = RunCommandLinePhase(argc, argv, &options);
    if (exitCode != 0) return exitCode;
    return RunInstallSequence(&options);
}
