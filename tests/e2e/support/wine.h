// Running the real programs under Wine for the end-to-end tests.
//
// One throwaway Wine prefix serves the whole test run (build/host/wineprefix), or each of its shards
// that run side by side (build/host/wineprefix-<shard>, the shard named by E2E_SHARD, else by
// GTEST_SHARD_INDEX): it is made new when the run starts (make-prefix.sh, or a copy of the prefix
// that E2E_PREFIX_TEMPLATE names), its wineserver is kept alive, and it is removed at the end. Each
// program runs with a bounded wait, started by exit_code_driver.exe so that its exit code comes back
// in full; the dialogs it showed are read from Wine's relay trace of MessageBoxA.
#ifndef TESTS_E2E_SUPPORT_WINE_H
#define TESTS_E2E_SUPPORT_WINE_H

#include <map>
#include <string>
#include <vector>

#include "tests/shared/traced.h"

namespace e2e
{

struct Dialog {
    std::string text; // as MessageBoxA got it; Wine's trace cuts texts after about 300 characters
    std::string caption;
    unsigned type;
};

struct RunResult {
    // The program's exit code in full, as GetExitCodeProcess gives it and read as a signed number: -1
    // is -1 and 3010 is 3010 (a Linux shell would see 255 and 194). 124 when the program was still
    // running at the time limit and was ended; when the driver could not start the program, the
    // driver's 127 (with its reason on err).
    int exitCode;
    std::string out;
    std::string err;
    std::vector<Dialog> dialogs;
};

// The prefix, as a Linux path, and the Linux path of a Windows path on its drive C:
// HostPath("C:\\windows\\x.log") is <prefix>/drive_c/windows/x.log.
std::string Prefix();
std::string HostPath(const std::string& windowsPath);

// The shipped programs (dist/) and the test programs built beside them.
std::string DistProgram(const std::string& name);
std::string TestProgram(const std::string& name);

// Runs a Windows program (a Linux path, or the bare name of one of Wine's own such as "reg") with the
// words given, from a current directory given as a Windows path on drive C: (the prefix's C:\ when
// empty), with extra environment variables, for at most timeoutSeconds.
RunResult Run(const std::string& program, const std::vector<std::string>& words,
              const std::string& currentDirectory = "", const std::map<std::string, std::string>& environment = {},
              int timeoutSeconds = 120);

// Runs a shell command in the prefix's environment ("wine msiexec.exe /i ..."); returns its exit code
// and its standard output.
int Wine(const std::string& shellCommand, std::string* output = nullptr);

// Wine's own reg and sc, the 32-bit ones that "wine reg" and "wine sc" start, with the rest of a
// shell command line: Reg("delete 'HKLM\\SOFTWARE\\Zentrik' /f /reg:32"). Returns the exit code, and
// standard output in output. Each is started by its path in the prefix: "wine reg" would start
// start.exe first, to look for reg.exe, which doubles the cost of every call.
int Reg(const std::string& arguments, std::string* output = nullptr);
int Sc(const std::string& arguments, std::string* output = nullptr);

// Imports registry text (REGEDIT4, without its first line) into one registry view with
// "reg import /reg:32|64". View32 is what the 32-bit programs see under HKLM\SOFTWARE (the
// 64-bit view's HKLM\SOFTWARE\Wow6432Node); View64 is where the Windows Installer keeps its records.
// Keys outside HKLM\SOFTWARE are the same in both views. Checks that the import worked: call it
// through TRACED.
enum View { View32, View64 };
void ImportRegistry(const std::string& regedit4Text, View view = View32);

// Deletes keys below HKLM, named as reg names them ("HKLM\\SOFTWARE\\Zentrik"), each with all it
// holds, from one view in a single import; a key that is not there is no error.
void DeleteRegistryKeys(const std::vector<std::string>& keys, View view);

// Files on the Linux side.
std::string ReadFile(const std::string& path); // "" when missing
void WriteFile(const std::string& path, const std::string& content);
void RemoveFile(const std::string& path);
void MakeDirectories(const std::string& path);
void CopyFile(const std::string& from, const std::string& to); // replaces the file, never rewrites it
bool FileExists(const std::string& path);

// The log lines of a file, each without its line end (\r\n or \n) and, with stripStamp, without
// its time stamp.
std::vector<std::string> Lines(const std::string& path, bool stripStamp = false);

} // namespace e2e

#endif
