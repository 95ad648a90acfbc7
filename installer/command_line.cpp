#include "installer/command_line.h"

#include <string.h>

#include "common/directories.h"
#include "common/korvane.h"
#include "common/output.h"
#include "common/text.h"
#include "installer/help_text.h"
#include "platform/os.h"

// The longest argument the phase looks into; a longer one is refused.
enum { kMaxArgumentLength = 259 };

static const char kParametersCaption[] = "QX Critical Fix (qxFix) Command Line Parameters";
static const char kInvalidParameters[] =
    "Invalid command line parameters, the QX Critical Fix did not install.  Please try again.";
static const char kRebootConflict[] = "Invalid command line parameters - multiple reboot parameters specified, the "
                                      "QX Critical Fix did not install.  Please try again.";
static const char kDefaultMsiLogName[] = PATCH_NAME ".log";
static const char kMsiExitCodesWord[] = "msiexitcodes";

// The help words, in the order they are looked for.
static const char* const kHelpWords[] = {"?", "-?", "/?", "-h", "/h", "-help", "/help", "help"};

// Words accepted as they are; "nostopservices" is the name the help gives "donotstopservices".
static const char* const kPlainWords[] = {"silent",         "unattended",     "debug", "verbose", "donotstopservices",
                                          "nostopservices", kMsiExitCodesWord};

// What the longest other switches and properties, PATCH_PROPERTY included, leave of msiArguments.
enum {
    kLongestMsiLogArgument =
        sizeof(InstallOptions::msiArguments) - sizeof("/qn REBOOT=ReallySuppress /L*v+  " PATCH_PROPERTY)
};

namespace
{

// The Windows Installer log path, plain and as msiArguments gets it.
struct MsiLog {
    char path[256];
    char argument[kLongestMsiLogArgument + 1];
};

} // namespace

// The first position (from 1) of word, in any case; 0 when none.
[[nodiscard]] static int FindArgument(int argc, char* argv[], const char* word)
{
    for (int i = 1; i < argc; ++i)
        if (CompareIgnoreCase(argv[i], word) == 0) return i;
    return 0;
}

template <size_t N> static bool IsListed(const char* argument, const char* const (&words)[N])
{
    for (const char* word : words)
        if (CompareIgnoreCase(argument, word) == 0) return true;
    return false;
}

// A lower-case copy; false for an argument too long to hold.
[[nodiscard]] static bool LowerCopy(const char* argument, char* scratch, size_t size)
{
    if (!CopyText(scratch, size, argument)) return false;
    LowerInPlace(scratch);
    return true;
}

// "log=" anywhere, in any case (catalog=x too: command lines in use rely on it); none in one too long.
[[nodiscard]] static bool HoldsLogWord(const char* argument)
{
    char scratch[kMaxArgumentLength + 1];
    return LowerCopy(argument, scratch, sizeof scratch) && strstr(scratch, "log=") != nullptr;
}

[[nodiscard]] static bool IsRebootWord(const char* argument)
{
    return CompareIgnoreCase(argument, "forcereboot") == 0 || CompareIgnoreCase(argument, "noreboot") == 0;
}

[[nodiscard]] static bool IsRefusedWord(const char* argument)
{
    return !IsListed(argument, kPlainWords) && !IsListed(argument, kHelpWords) && !IsRebootWord(argument) &&
           !HoldsLogWord(argument);
}

// Looks at every word, so that both reboot words are taken in whatever their order.
[[nodiscard]] static bool AcceptsEveryArgument(int argc, char* argv[], InstallOptions* options)
{
    bool valid = true;
    for (int i = 1; i < argc; ++i) {
        if (CompareIgnoreCase(argv[i], "forcereboot") == 0)
            options->forceReboot = true;
        else if (CompareIgnoreCase(argv[i], "noreboot") == 0)
            options->noReboot = true;
        else if (IsRefusedWord(argv[i]))
            valid = false;
    }
    return valid;
}

// The room a refusal's line gives the words it names; a longer list is cut.
enum { kRefusedWordsSize = 2048 };

// The words in [first, last) that pass test, each quoted after a blank; cut to fit.
static void ListWords(char* argv[], int first, int last, bool (*test)(const char*), char* words, size_t size)
{
    words[0] = 0;
    for (int i = first; i < last; ++i) {
        size_t length = strlen(words);
        if (test(argv[i])) (void)FormatText(words + length, size - length, " \"%s\"", argv[i]); // cut to fit
    }
}

// Logged, with the words refused, before the dialog: the log says why even while the dialog waits, or
// where no one can see it.
[[nodiscard]] static CommandLineResult RefuseCommandLine(Output& output, const char* text, const char* words)
{
    char line[kMessageSize + kRefusedWordsSize];
    if (words[0])
        (void)FormatText(line, sizeof line, "%s Words refused:%s", text, words); // sized for both
    else
        CopyTextCut(line, sizeof line, text);
    output.LogAndShow(line, Dialog{text, kParametersCaption, OS_MB_ICONERROR});
    return CommandLineResult::kRefused;
}

// A path's parts, as _splitpath gives them.
struct PathParts {
    char drive[3];
    char directory[kMaxArgumentLength + 1];
    char fileName[kMaxArgumentLength + 1];
    char extension[kMaxArgumentLength + 1];
};

// The value is at most kMaxArgumentLength characters, so every part fits its field.
static void SplitPath(const char* value, PathParts* parts)
{
    const char* rest = value;
    parts->drive[0] = 0;
    if (value[0] != 0 && value[1] == ':') {
        CopyTextPart(parts->drive, sizeof parts->drive, value, 2);
        rest = value + 2;
    }
    const char* lastSlash = nullptr;
    for (const char* c = rest; *c; ++c)
        if (*c == '\\' || *c == '/') lastSlash = c;
    const char* name = lastSlash ? lastSlash + 1 : rest;
    CopyTextPart(parts->directory, sizeof parts->directory, rest, static_cast<size_t>(name - rest));
    const char* dot = strrchr(name, '.');
    const char* end = name + strlen(name);
    const char* extension = dot ? dot : end;
    CopyTextPart(parts->fileName, sizeof parts->fileName, name, static_cast<size_t>(extension - name));
    CopyTextPart(parts->extension, sizeof parts->extension, extension, static_cast<size_t>(end - extension));
}

// From the text after "log=": a drive keeps it whole, a directory goes to the Windows drive's root
// (network and one-letter relative paths stay), a name or nothing (the default) into the Windows
// directory; ".log" added without an extension unless the path holds it. False when it does not fit.
[[nodiscard]] static bool BuildMsiLogPath(const char* value, const char* windowsDirectory, char* path, size_t size)
{
    if (strlen(value) > kMaxArgumentLength) return false;
    PathParts parts;
    SplitPath(value, &parts);
    char result[256];
    bool whole = CopyText(result, sizeof result, windowsDirectory) && AppendText(result, sizeof result, "\\");
    if (parts.drive[0]) {
        whole = whole && CopyText(result, sizeof result, value);
    } else if (parts.directory[0]) {
        result[3] = 0; // the root of the Windows drive, such as C:\ (a Windows directory is longer)
        size_t length = strlen(parts.directory);
        // \\srv\share\ stays whole, and so does a one-letter relative a\: command lines in use rely on it.
        if (length > 1 && parts.directory[1] == '\\')
            whole = whole && CopyText(result, sizeof result, parts.directory);
        else if (length > 1)
            whole = whole && AppendText(result, sizeof result, parts.directory + (parts.directory[0] == '\\' ? 1 : 0));
        whole = whole && AppendText(result, sizeof result, parts.fileName) &&
                AppendText(result, sizeof result, parts.extension);
    } else if (parts.fileName[0]) {
        whole = whole && AppendText(result, sizeof result, parts.fileName) &&
                AppendText(result, sizeof result, parts.extension);
    } else {
        whole = whole && AppendText(result, sizeof result, kDefaultMsiLogName);
    }
    // ".log" anywhere in the path (c:\x.logs\fix) means none is added, as command lines in use rely on it.
    if (parts.extension[0] == 0 && strstr(result, ".log") == nullptr)
        whole = whole && AppendText(result, sizeof result, ".log");
    return whole && CopyText(path, size, result);
}

// The setup hands everything after /V to the Windows Installer, which splits a path at a blank unless
// quoted; inside /V a quote is \" and the backslashes before it are doubled, as the C runtime reads
// them. False when it does not fit.
[[nodiscard]] static bool QuoteMsiLogPath(const char* path, char* argument, size_t size)
{
    if (strpbrk(path, " \t") == nullptr) return CopyText(argument, size, path);
    size_t length = strlen(path);
    size_t trailing = 0;
    while (trailing < length && path[length - 1 - trailing] == '\\')
        ++trailing;
    return FormatText(argument, size, "\\\"%s%.*s\\\"", path, static_cast<int>(trailing), path + length - trailing);
}

// The first word holding "log=", or 0; words too long to look into were refused already.
[[nodiscard]] static int FindLogWord(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (HoldsLogWord(argv[i])) return i;
    return 0;
}

// From the word at logWord, or the default in the Windows directory; false when it cannot be held.
[[nodiscard]] static bool FindMsiLogPath(char* argv[], int logWord, char* path, size_t size)
{
    char windowsDirectory[256];
    if (!GetWindowsDirectoryPath(windowsDirectory, sizeof windowsDirectory)) return false;
    char scratch[kMaxArgumentLength + 1] = "";
    if (logWord && !LowerCopy(argv[logWord], scratch, sizeof scratch)) return false;
    const char* found = strstr(scratch, "log=");
    return BuildMsiLogPath(found ? found + 4 : "", windowsDirectory, path, size);
}

// A path with a double quote, or too long for msiArguments, cannot be passed on: refused (false).
[[nodiscard]] static bool ChooseMsiLogPath(char* argv[], int logWord, MsiLog* log)
{
    return FindMsiLogPath(argv, logWord, log->path, sizeof log->path) && strchr(log->path, '"') == nullptr &&
           QuoteMsiLogPath(log->path, log->argument, sizeof log->argument);
}

// The log gets a narrower copy of the help dialog's text.
static void ShowHelp(Output& output)
{
    char dialogText[kHelpDialogLength + 1];
    char logText[kHelpLogLength + 1];
    // Sized for the texts, which are fixed.
    (void)BuildHelpDialogText(dialogText, sizeof dialogText);
    (void)BuildHelpLogText(logText, sizeof logText);
    output.LogAndShow(logText, Dialog{dialogText, kParametersCaption, OS_MB_ICONINFORMATION});
}

// One log line per option. The log argument was sized so that the text always fits msiArguments.
static void SettleOptions(Output& output, int argc, char* argv[], const char* msiLogArgument, InstallOptions* options)
{
    char* arguments = options->msiArguments;
    const size_t size = sizeof options->msiArguments;
    const char* userInterface = "";
    if (FindArgument(argc, argv, "silent")) {
        options->silent = true;
        userInterface = "/qn ";
        output.Log("Silent install");
    } else if (FindArgument(argc, argv, "unattended")) {
        options->unattended = true;
        userInterface = "/qb ";
        output.Log("Unattended install");
    }
    // The other interfaces wait on dialogs: where no one sees them (a deployment agent's job), for ever.
    if (!options->silent && !OsCanShowDialog()) {
        userInterface = "/qn ";
        output.Log("No one can see this desktop: the Windows Installer runs with no user interface");
    }
    (void)AppendText(arguments, size, userInterface);
    // An unwatched run never restarts unasked; an interactive one without a reboot word does, as always.
    if (!options->forceReboot && !IsInteractive(options)) options->noReboot = true;
    if (options->noReboot) {
        (void)AppendText(arguments, size, "REBOOT=ReallySuppress ");
        output.Log("No reboot after install");
    } else {
        (void)AppendText(arguments, size, "REBOOT=Force ");
        output.Log("Reboot after install");
    }
    if (FindArgument(argc, argv, "donotstopservices") || FindArgument(argc, argv, "nostopservices")) {
        options->stopServices = false;
        output.Log("Services will not be stopped during the install");
    }
    if (FindArgument(argc, argv, "verbose")) {
        (void)AppendText(arguments, size, "/Lv+ ");
        (void)AppendText(arguments, size, msiLogArgument);
        (void)AppendText(arguments, size, " ");
        output.Log("Verbose logging enabled");
    } else {
        (void)AppendText(arguments, size, FindArgument(argc, argv, "debug") ? "/L*v+ " : "/L+ ");
        (void)AppendText(arguments, size, msiLogArgument);
        (void)AppendText(arguments, size, " ");
        // For the plain switch too, as always: readers of the log look for it.
        output.Log("Debug logging enabled");
    }
}

bool WantsWindowsInstallerExitCodes(int argc, char* argv[]) { return FindArgument(argc, argv, kMsiExitCodesWord) != 0; }

CommandLineResult RunCommandLinePhase(Output& output, int argc, char* argv[], InstallOptions* options)
{
    InitInstallOptions(options);
    MsiLog msiLog = {};
    char words[kRefusedWordsSize];
    if (argc > 1) {
        if (!AcceptsEveryArgument(argc, argv, options)) {
            ListWords(argv, 1, argc, IsRefusedWord, words, sizeof words);
            return RefuseCommandLine(output, kInvalidParameters, words);
        }
        // "noreboot" and "forcereboot" contradict each other in either order.
        if (options->forceReboot && options->noReboot) {
            ListWords(argv, 1, argc, IsRebootWord, words, sizeof words);
            return RefuseCommandLine(output, kRebootConflict, words);
        }
    }
    int logWord = FindLogWord(argc, argv);
    if (!ChooseMsiLogPath(argv, logWord, &msiLog)) {
        // A log path that cannot be held or passed on is refused like any other invalid word.
        ListWords(argv, logWord, logWord ? logWord + 1 : 0, HoldsLogWord, words, sizeof words);
        return RefuseCommandLine(output, kInvalidParameters, words);
    }
    for (const char* word : kHelpWords) {
        if (FindArgument(argc, argv, word)) {
            ShowHelp(output);
            return CommandLineResult::kHelpShown;
        }
    }
    SettleOptions(output, argc, argv, msiLog.argument, options);
    return CommandLineResult::kAccepted;
}
