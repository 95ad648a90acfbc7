#include "tests/e2e/support/wine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace e2e
{
namespace
{

std::string g_prefix;

std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Every Wine command's: the prefix, no debug output, no display (a message box returns at once), and
// the DLL overrides that make-prefix.sh gives wineboot.
std::string WineEnvironment()
{
    return "WINEPREFIX=" + Quote(g_prefix) +
           " WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' ";
}

int Shell(const std::string& command)
{
    int status = system(command.c_str());
    return ExitCode(status);
}

// Reads one C-escaped string of Wine's trace, starting after its opening quote.
std::string Unescape(const std::string& line, size_t* position)
{
    std::string out;
    size_t i = *position;
    while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) {
            char c = line[++i];
            if (c == 'n')
                out += '\n';
            else if (c == 't')
                out += '\t';
            else if (c == 'r')
                out += '\r';
            else if (c == 'x' && i + 2 < line.size()) {
                out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else
                out += c;
        } else {
            out += line[i];
        }
        ++i;
    }
    *position = i + 1;
    return out;
}

std::vector<Dialog> ParseDialogs(const std::string& trace)
{
    std::vector<Dialog> dialogs;
    std::istringstream lines(trace);
    std::string line;
    const std::string call = "Call user32.MessageBoxA(";
    while (std::getline(lines, line)) {
        size_t at = line.find(call);
        if (at == std::string::npos) continue;
        Dialog dialog{"", "", 0};
        size_t p = line.find('"', at);
        if (p == std::string::npos) continue;
        ++p;
        dialog.text = Unescape(line, &p);
        if (line.compare(p, 3, "...") == 0) p += 3;
        size_t q = line.find('"', p);
        if (q == std::string::npos) continue;
        ++q;
        dialog.caption = Unescape(line, &q);
        size_t comma = line.find(',', q);
        if (comma != std::string::npos)
            dialog.type = static_cast<unsigned>(std::stoul(line.substr(comma + 1, 8), nullptr, 16));
        dialogs.push_back(dialog);
    }
    return dialogs;
}

// Shards of the run that go side by side each have a prefix of their own: the shard's name (E2E_SHARD,
// which the ctest entries set) or Google Test's shard index (GTEST_SHARD_INDEX) names it.
std::string ShardSuffix()
{
    for (const char* variable : {"E2E_SHARD", "GTEST_SHARD_INDEX"}) {
        const char* shard = getenv(variable);
        if (shard && *shard) return std::string("-") + shard;
    }
    return "";
}

// A Linux path as a program in the prefix names it: C: for the prefix's drive_c, Z: (the root)
// elsewhere, as Wine names the program it is given. A bare name stays as it is.
std::string WindowsPath(const std::string& path)
{
    if (path.empty() || path[0] != '/') return path;
    const std::string driveC = g_prefix + "/drive_c/";
    std::string windows =
        path.compare(0, driveC.size(), driveC) == 0 ? "C:\\" + path.substr(driveC.size()) : "Z:" + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

class WinePrefix : public ::testing::Environment
{
  public:
    // The shards of one ctest run each copy the prefix that ctest made for them beforehand with
    // make-prefix.sh (E2E_PREFIX_TEMPLATE names it): a copy takes a fraction of a second, a wineboot
    // ten of processor time. Wine's DLLs, 1.2 GB of the prefix's 1.3, are hard links to the
    // template's, as no test writes them; every other file is a copy of its own. Run on its own, the
    // test program makes its prefix itself.
    void SetUp() override
    {
        g_prefix = std::string(BUILD_DIR) + "/wineprefix" + ShardSuffix();
        const char* templatePrefix = getenv("E2E_PREFIX_TEMPLATE");
        if (templatePrefix && *templatePrefix) {
            Shell("rm -rf " + Quote(g_prefix));
            ASSERT_EQ(Shell("cp -a --link " + Quote(templatePrefix) + " " + Quote(g_prefix) + " && cd " +
                            Quote(templatePrefix) + " && find . -type f ! -name '*.dll' -exec cp -a --parents " +
                            "--remove-destination -t " + Quote(g_prefix) + " {} +"),
                      0)
                << "no prefix to copy at " << templatePrefix;
        } else {
            ASSERT_EQ(
                Shell(Quote(std::string(SOURCE_DIR) + "/tests/e2e/support/make-prefix.sh") + " " + Quote(g_prefix)), 0);
        }
        // One wineserver for the whole run.
        Shell(WineEnvironment() + "wineserver -p");
    }
    void TearDown() override
    {
        Shell(WineEnvironment() + "wineserver -k");
        Shell(WineEnvironment() + "wineserver -w");
        Shell("rm -rf " + Quote(g_prefix));
    }
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new WinePrefix);

} // namespace

std::string Prefix() { return g_prefix; }

std::string HostPath(const std::string& windowsPath)
{
    std::string rest =
        windowsPath.size() >= 2 && (windowsPath[0] == 'C' || windowsPath[0] == 'c') && windowsPath[1] == ':'
            ? windowsPath.substr(2)
            : windowsPath;
    for (char& c : rest)
        if (c == '\\') c = '/';
    return g_prefix + "/drive_c" + rest;
}

std::string DistProgram(const std::string& name) { return std::string(SOURCE_DIR) + "/dist/" + name; }

std::string TestProgram(const std::string& name)
{
    return std::string(SOURCE_DIR) + "/build/win32/e2e-programs/" + name;
}

RunResult Run(const std::string& program, const std::vector<std::string>& words, const std::string& currentDirectory,
              const std::map<std::string, std::string>& environment, int timeoutSeconds)
{
    std::string directory = HostPath(currentDirectory.empty() ? "C:\\" : currentDirectory);
    std::string out = g_prefix + "/.run.out";
    std::string err = g_prefix + "/.run.err";
    std::string exitCode = g_prefix + "/.run.exit";
    RemoveFile(exitCode);
    std::string command = "cd " + Quote(directory) + " && env " + WineEnvironment() + "WINEDEBUG=-all,+relay ";
    for (const auto& variable : environment)
        command += Quote(variable.first + "=" + variable.second) + " ";
    // The driver ends the program at the time limit; timeout(1) ends the driver should it hang itself.
    command += "timeout -k 5 " + std::to_string(timeoutSeconds + 30) + " wine " +
               Quote(TestProgram("exit_code_driver.exe")) + " " + Quote(WindowsPath(exitCode)) + " " +
               std::to_string(timeoutSeconds) + " " + Quote(WindowsPath(program));
    for (const std::string& word : words)
        command += " " + Quote(word);
    command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    RunResult result;
    result.exitCode = Shell(command);
    std::string written = ReadFile(exitCode);
    if (!written.empty()) result.exitCode = static_cast<int>(strtol(written.c_str(), nullptr, 10));
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    result.dialogs = ParseDialogs(result.err);
    return result;
}

int Wine(const std::string& shellCommand, std::string* output)
{
    std::string out = g_prefix + "/.wine.out";
    int code = Shell("env " + WineEnvironment() + "sh -c " + Quote(shellCommand) + " >" + Quote(out) + " 2>/dev/null");
    if (output) *output = ReadFile(out);
    return code;
}

int Reg(const std::string& arguments, std::string* output)
{
    return Wine("wine 'C:\\windows\\syswow64\\reg.exe' " + arguments, output);
}

int Sc(const std::string& arguments, std::string* output)
{
    return Wine("wine 'C:\\windows\\syswow64\\sc.exe' " + arguments, output);
}

static int Import(const std::string& regedit4Text, View view)
{
    WriteFile(g_prefix + "/drive_c/.import.reg", "REGEDIT4\n\n" + regedit4Text + "\n");
    return Reg(std::string("import 'C:\\.import.reg' ") + (view == View64 ? "/reg:64" : "/reg:32"));
}

void ImportRegistry(const std::string& regedit4Text, View view)
{
    ASSERT_EQ(Import(regedit4Text, view), 0) << regedit4Text;
}

void DeleteRegistryKeys(const std::vector<std::string>& keys, View view)
{
    std::string text;
    for (const std::string& key : keys)
        text += "[-HKEY_LOCAL_MACHINE" + key.substr(key.find('\\')) + "]\n\n";
    EXPECT_EQ(Import(text, view), 0) << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

void MakeDirectories(const std::string& path) { Shell("mkdir -p " + Quote(path)); }

// A new file in the place of the old one, never the old one rewritten: Wine maps a program's file
// rather than executing it, so a program still running from a file that cp rewrote in place (a test
// service, when a test makes another) crashes, and the Service Control Manager goes on calling it
// running but can no longer stop it.
void CopyFile(const std::string& from, const std::string& to)
{
    Shell("cp --remove-destination " + Quote(from) + " " + Quote(to));
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> Lines(const std::string& path, bool stripStamp)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (stripStamp) {
            size_t dash = line.find(" - ");
            line = dash == std::string::npos ? "<no time stamp: " + line + ">" : line.substr(dash + 3);
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace e2e
