#include "installer/tarsenel_main.h"

#include "common/output.h"
#include "installer/command_line.h"
#include "installer/install_options.h"

int TarsenelMain(int argc, char* argv[])
{
    UseInstallerOutputSettings();
    InstallOptions options;
    int exitCode = RunCommandLinePhase(argc, argv, &options);
    if (exitCode != 0) return exitCode;
    // The run sequence (hardware identity, product checks, services, setup) is not part of this
    // program yet: a run whose command line is good ends here with 0.
    return 0;
}
