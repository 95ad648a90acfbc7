// Fuzzes the installer's command-line phase: any words, no crash, no write past a buffer, and
// options that stay consistent, with room left for the property the setup gets after them.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "installer/command_line.h"
#include "installer/installer_output.h"
#include "tests/fake/fake_os.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Words are separated by NUL bytes; a leading byte picks the Windows directory's length.
    if (size == 0) return 0;
    std::vector<std::string> words{"tarsenel.exe"};
    std::string current;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    words.push_back(current);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    fake::Reset();
    fake::SetWindowsDirectory("C:\\" + std::string(data[0], 'W'));
    Output output = MakeInstallerOutput();
    InstallOptions options;
    if (RunCommandLinePhase(output, static_cast<int>(words.size()), argv.data(), &options) ==
        CommandLineResult::kAccepted) {
        if (strlen(options.msiArguments) + strlen(PATCH_PROPERTY) >= sizeof options.msiArguments) abort();
        if (options.silent && options.unattended) abort();
        if (options.forceReboot && options.noReboot) abort();
        if (strstr(options.msiArguments, "REBOOT=") == nullptr || strstr(options.msiArguments, "/L") == nullptr)
            abort();
    }
    return 0;
}
