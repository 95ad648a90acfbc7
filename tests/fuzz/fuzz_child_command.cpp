// Fuzzes the command line a child is started with and the registry value read as text: any command,
// any current directory, any value data; no write past a buffer, a command line never cut, and a
// destination either written whole or left untouched.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "installer/installer_output.h"
#include "installer/process_runner.h"
#include "installer/registry_reader.h"
#include "tests/fake/fake_os.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte 0: the current directory's length; byte 1: where the program lives and the destination size; then the
    // command, which is also the registry value's data.
    if (size < 2) return 0;
    std::string command(reinterpret_cast<const char*>(data + 2), size - 2);
    command = command.substr(0, strlen(command.c_str()));
    size_t destinationSize = 1 + data[1] * 5u;

    fake::Reset();
    fake::SetCurrentDirectory("C:\\" + std::string(data[0] % 250, 'd'));
    fake::AddProgram("C:\\WINDOWS\\system32\\setup.exe");
    OsDword exitCode = 0;
    Output output = MakeInstallerOutput();
    bool ran =
        RunProcess(output, command.c_str(), (data[1] & 1) ? kCommandInCurrentDirectory : kCommandAsGiven, &exitCode);
    if (ran && fake::StartedProcesses().size() != 1) abort();
    for (const fake::Started& started : fake::StartedProcesses()) {
        if (started.commandLine.size() > 32766) abort();
        if (!(data[1] & 1) && started.commandLine != command) abort();
    }

    fake::SetValue("SOFTWARE\\K", "V", OS_REG_BINARY, std::vector<uint8_t>(data + 2, data + size));
    std::vector<char> destination(destinationSize, 'u');
    destination.back() = 0;
    const std::vector<char> before = destination;
    int read = ReadRegistryString(OS_HKEY_LOCAL_MACHINE, "SOFTWARE\\K", "V", destination.data(), destinationSize);
    if (read == OS_ERROR_SUCCESS) {
        std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
        if (strcmp(destination.data(), text.c_str()) != 0) abort();
    } else if (destination != before) {
        abort();
    }
    if (fake::OpenKeyCount() != 0 || fake::OpenHandleCount() != 0) abort();
    return 0;
}
