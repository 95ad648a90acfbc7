#include "installer/command_line.h"

#include <string.h>

#include "common/output.h"
#include "common/text.h"
#include "installer/help_text.h"
#include "platform/os.h"

static const char kParametersCaption[] = "QX Critical Fix (qxFix) Command Line Parameters";
static const char kDefaultMsiLogName[] = "kvn4.22.00pf2.log";

// The help words, in the order they are looked for.
static const char* const kHelpWords[] = {"?", "-?", "/?", "-h", "/h", "-help", "/help", "help"};

// Words accepted as they are; "nostopservices" is the name the help gives "donotstopservices".
static const char* const kPlainWords[] = {"silent",  "unattended",        "debug",
                                          "verbose", "donotstopservices", "nostopservices"};

// The Windows Installer log path, and the same path as it goes into msiArguments.
static char msiLogPath[256];

// The log path's argument gets what the longest other switches and properties leave of msiArguments,
// the property that the run sequence adds last included.
enum {
    kLongestMsiLogArgument = sizeof(InstallOptions::msiArguments) - sizeof("/qn REBOOT=ReallySuppress /L*v+  QXFIX=1")
};
static char msiLogArgument[kLongestMsiLogArgument + 1];

const char* MsiLogPath() { return msiLogPath; }

int FindArgument(char* argv[], int argc, const char* word)
{
    for (int i = 1; i < argc; ++i)
        if (CompareIgnoreCase(argv[i], word) == 0) return i;
    return 0;
}

static int IsListed(const char* argument, const char* const* words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (CompareIgnoreCase(argument, words[i]) == 0) return 1;
    return 0;
}

// Copies an argument into the scratch buffer in lower case. Returns -1 for one too long to hold.
static int LowerCopy(const char* argument, char* scratch, size_t size)
{
    if (CopyText(scratch, size, argument) != 0) return -1;
    LowerInPlace(scratch);
    return 0;
}

static void ShowParametersError(const char* text)
{
    OsMessageBox(NULL, text, kParametersCaption, OS_MB_OK | OS_MB_ICONERROR);
}

// Step 1: every word is looked at; "forcereboot" clears an earlier "noreboot".
static int CheckArguments(int argc, char* argv[], InstallOptions* options)
{
    int valid = 1;
    for (int i = 1; i < argc; ++i) {
        char scratch[kMaxArgumentLength + 1];
        if (IsListed(argv[i], kPlainWords, sizeof kPlainWords / sizeof *kPlainWords) ||
            IsListed(argv[i], kHelpWords, sizeof kHelpWords / sizeof *kHelpWords)) {
            continue;
        } else if (CompareIgnoreCase(argv[i], "forcereboot") == 0) {
            options->forceReboot = 1;
            options->noReboot = 0;
        } else if (CompareIgnoreCase(argv[i], "noreboot") == 0) {
            options->noReboot = 1;
        } else if (LowerCopy(argv[i], scratch, sizeof scratch) != 0 || strstr(scratch, "log=") == NULL) {
            valid = 0;
        }
    }
    return valid;
}

// Splits value into drive, directory, file name and extension, as _splitpath does.
struct PathParts {
    char drive[3];
    char directory[kMaxArgumentLength + 1];
    char fileName[kMaxArgumentLength + 1];
    char extension[kMaxArgumentLength + 1];
};

static void CopyRange(char* destination, const char* begin, const char* end)
{
    size_t length = static_cast<size_t>(end - begin);
    memcpy(destination, begin, length);
    destination[length] = 0;
}

static void SplitPath(const char* value, PathParts* parts)
{
    const char* rest = value;
    parts->drive[0] = 0;
    if (value[0] != 0 && value[1] == ':') {
        CopyRange(parts->drive, value, value + 2);
        rest = value + 2;
    }
    const char* lastSlash = NULL;
    for (const char* c = rest; *c; ++c)
        if (*c == '\\' || *c == '/') lastSlash = c;
    const char* name = lastSlash ? lastSlash + 1 : rest;
    CopyRange(parts->directory, rest, name);
    const char* dot = strrchr(name, '.');
    const char* end = name + strlen(name);
    CopyRange(parts->fileName, name, dot ? dot : end);
    CopyRange(parts->extension, dot ? dot : end, end);
}

int BuildMsiLogPath(const char* value, const char* windowsDirectory, char* path, size_t size)
{
    if (strlen(value) > kMaxArgumentLength) return -1;
    PathParts parts;
    SplitPath(value, &parts);
    char result[256];
    int failed = CopyText(result, sizeof result, windowsDirectory) | AppendText(result, sizeof result, "\\");
    if (parts.drive[0]) {
        failed |= CopyText(result, sizeof result, value);
    } else if (parts.directory[0]) {
        result[3] = 0; // the root of the Windows drive, such as C:\ (a Windows directory is longer)
        size_t length = strlen(parts.directory);
        if (length > 1 && parts.directory[1] == '\\')
            failed |= CopyText(result, sizeof result, parts.directory);
        else if (length > 1)
            failed |= AppendText(result, sizeof result, parts.directory + (parts.directory[0] == '\\' ? 1 : 0));
        failed |= AppendText(result, sizeof result, parts.fileName);
        failed |= AppendText(result, sizeof result, parts.extension);
    } else if (parts.fileName[0]) {
        failed |= AppendText(result, sizeof result, parts.fileName);
        failed |= AppendText(result, sizeof result, parts.extension);
    } else {
        failed |= AppendText(result, sizeof result, kDefaultMsiLogName);
    }
    if (parts.extension[0] == 0 && strstr(result, ".log") == NULL) failed |= AppendText(result, sizeof result, ".log");
    if (failed || CopyText(path, size, result) != 0) return -1;
    return 0;
}

// The log path as the setup program must pass it on. The setup hands everything after /V to the
// Windows Installer, which reads a path with a blank as two words unless it is quoted; inside the /V
// argument a quote is written backslash-quote, and backslashes right before one are doubled, as the C
// runtime reads them. Returns 0, or -1 when the result does not fit argument (size bytes).
int QuoteMsiLogPath(const char* path, char* argument, size_t size)
{
    if (strpbrk(path, " \t") == NULL) return CopyText(argument, size, path);
    size_t length = strlen(path);
    size_t trailing = 0;
    while (trailing < length && path[length - 1 - trailing] == '\\')
        ++trailing;
    return FormatText(argument, size, "\\\"%s%.*s\\\"", path, static_cast<int>(trailing), path + length - trailing);
}

// Builds msiLogPath from the first word holding "log=", or the default name in the Windows directory.
static int FindMsiLogPath(int argc, char* argv[])
{
    char windowsDirectory[256];
    OsDword needed = OsExpandEnvironmentStrings("%windir%", windowsDirectory, sizeof windowsDirectory);
    if (needed == 0 || needed > sizeof windowsDirectory) return -1;
    for (int i = 1; i < argc; ++i) {
        char scratch[kMaxArgumentLength + 1];
        if (LowerCopy(argv[i], scratch, sizeof scratch) != 0) return -1;
        const char* found = strstr(scratch, "log=");
        if (found) return BuildMsiLogPath(found + 4, windowsDirectory, msiLogPath, sizeof msiLogPath);
    }
    return BuildMsiLogPath("", windowsDirectory, msiLogPath, sizeof msiLogPath);
}

// The first word holding "log=" chooses the Windows Installer log path. A path holding a double quote
// cannot be passed on, and one too long for msiArguments cannot either: both are refused.
static int ChooseMsiLogPath(int argc, char* argv[])
{
    if (FindMsiLogPath(argc, argv) != 0 || strchr(msiLogPath, '"') != NULL) return -1;
    return QuoteMsiLogPath(msiLogPath, msiLogArgument, sizeof msiLogArgument);
}

// Step 4: the help dialog, then the narrower copy in the log.
static void ShowHelp()
{
    char dialogText[kHelpDialogLength + 1];
    char logText[kHelpLogLength + 1];
    BuildHelpDialogText(dialogText, sizeof dialogText);
    OsMessageBox(NULL, dialogText, kParametersCaption, OS_MB_OK | OS_MB_ICONINFORMATION);
    BuildHelpLogText(logText, sizeof logText);
    WriteLog(logText);
}

// The options and the Windows Installer text, one log line each. The log path's argument was sized
// to leave room for the longest other pieces, so the text always fits msiArguments.
static void SettleOptions(int argc, char* argv[], InstallOptions* options)
{
    char* arguments = options->msiArguments;
    const size_t size = sizeof options->msiArguments;
    if (FindArgument(argv, argc, "silent")) {
        options->silent = 1;
        AppendText(arguments, size, "/qn ");
        WriteLog("Silent install");
    } else if (FindArgument(argv, argc, "unattended")) {
        options->unattended = 1;
        AppendText(arguments, size, "/qb ");
        WriteLog("Unattended install");
    }
    if (options->forceReboot == 0 && (options->silent == 1 || options->unattended == 1)) options->noReboot = 1;
    if (options->noReboot == 1) {
        AppendText(arguments, size, "REBOOT=ReallySuppress ");
        WriteLog("No reboot after install");
    } else {
        AppendText(arguments, size, "REBOOT=Force ");
        WriteLog("Reboot after install");
    }
    if (FindArgument(argv, argc, "donotstopservices") || FindArgument(argv, argc, "nostopservices")) {
        options->stopServices = 0;
        WriteLog("Services will not be stopped during the install");
    }
    if (FindArgument(argv, argc, "verbose")) {
        AppendText(arguments, size, "/Lv+ ");
        AppendText(arguments, size, msiLogArgument);
        AppendText(arguments, size, " ");
        WriteLog("Verbose logging enabled");
    } else {
        AppendText(arguments, size, FindArgument(argv, argc, "debug") ? "/L*v+ " : "/L+ ");
        AppendText(arguments, size, msiLogArgument);
        AppendText(arguments, size, " ");
        WriteLog("Debug logging enabled");
    }
}

int RunCommandLinePhase(int argc, char* argv[], InstallOptions* options)
{
    InitInstallOptions(options);
    msiLogPath[0] = 0;
    msiLogArgument[0] = 0;
    if (argc > 1) {
        if (!CheckArguments(argc, argv, options)) {
            ShowParametersError(
                "Invalid command line parameters, the QX Critical Fix did not install.  Please try again.");
            return 1;
        }
        if (options->forceReboot == 1 && options->noReboot == 1) {
            ShowParametersError("Invalid command line parameters - multiple reboot parameters specified, the QX "
                                "Critical Fix did not install.  Please try again.");
            return 1;
        }
    }
    if (ChooseMsiLogPath(argc, argv) != 0) {
        // A log path too long to hold is refused like any other invalid word.
        ShowParametersError("Invalid command line parameters, the QX Critical Fix did not install.  Please try again.");
        return 1;
    }
    for (const char* word : kHelpWords) {
        if (FindArgument(argv, argc, word)) {
            ShowHelp();
            return 1;
        }
    }
    SettleOptions(argc, argv, options);
    return 0;
}
