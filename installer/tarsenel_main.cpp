#include "installer/tarsenel_main.h"

#include "common/output.h"
#include "installer/command_line.h"
#include "installer/exit_codes.h"
#include "installer/install_options.h"
#include "installer/run_sequence.h"

int TarsenelMain(int argc, char* argv[])
{
    UseInstallerOutputSettings();
    InstallOptions options;
    if (!RunCommandLinePhase(argc, argv, &options)) return kInstallFailed;
    return RunInstallSequence(&options);
}
