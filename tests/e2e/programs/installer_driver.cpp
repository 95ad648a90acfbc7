// Drives the installer's registry reader, process runner and service control from its command
// line, for the end-to-end tests. The installer's log settings are in force, so the service
// messages go to C:\windows\tarsenel_4.22.00pf2.log. Results go to standard output:
//     installer_driver read <subkey below HKLM> <value>...   one line per value:
//                                                            <value>: result=<n> text=<text>
//                                                            (bytes outside ' '..'~' as \xNN)
//     installer_driver run <0|1> <command>                   result=<0|1> exit=<exit code>
//                                                            (1: the program is the current directory's;
//                                                            result 1: not created)
//     installer_driver stop <service>                        result=<n> accepted=<0|1>
//     installer_driver start <service>                       result=<n>
//     installer_driver log <count> <text>                    writes count lines "<text> <i>" to the log
//     installer_driver wait <milliseconds>                   result=<1|0>: whether the Windows Installer
//                                                            was free, or became free within that time
//                                                            (the installer itself waits 5 minutes)
#include <stdio.h>
#include <string.h>

#include <stdlib.h>

#include "installer/installer_output.h"
#include "installer/process_runner.h"
#include "installer/registry_reader.h"
#include "installer/run_guards.h"
#include "installer/service_control.h"

static void PrintText(const char* text)
{
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c >= ' ' && *c <= '~')
            putchar(*c);
        else
            printf("\\x%02x", *c);
    }
}

static int Read(int count, char** words)
{
    for (int i = 1; i < count; ++i) {
        char destination[2048] = "old";
        int result = ReadRegistryString(OS_HKEY_LOCAL_MACHINE, words[0], words[i], destination, sizeof destination);
        printf("%s: result=%d text=", words[i], result);
        PrintText(destination);
        putchar('\n');
    }
    return 0;
}

int main(int argc, char* argv[])
{
    Output output = MakeInstallerOutput();
    if (argc >= 4 && strcmp(argv[1], "read") == 0) return Read(argc - 2, argv + 2);
    if (argc == 4 && strcmp(argv[1], "run") == 0) {
        OsDword exitCode = 0;
        bool ran = RunProcess(output, argv[3], strcmp(argv[2], "0") != 0 ? kCommandInCurrentDirectory : kCommandAsGiven,
                              &exitCode);
        printf("result=%d exit=%lu\n", ran ? 0 : 1, static_cast<unsigned long>(exitCode));
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "stop") == 0) {
        ServiceOutcome outcome;
        ServiceResult result = StopNamedService(output, argv[2], &outcome);
        printf("result=%d accepted=%d\n", static_cast<int>(result), outcome.stopAccepted ? 1 : 0);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "start") == 0) {
        printf("result=%d\n", static_cast<int>(StartNamedService(output, argv[2], nullptr)));
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "log") == 0) {
        for (int i = 0; i < atoi(argv[2]); ++i)
            output.LogFormat("%s %d", argv[3], i);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "wait") == 0) {
        printf("result=%d\n", WaitForWindowsInstaller(output, static_cast<OsDword>(atoi(argv[2]))) ? 1 : 0);
        return 0;
    }
    fprintf(stderr, "usage: installer_driver read|run|stop|start|log|wait ...\n");
    return 2;
}
