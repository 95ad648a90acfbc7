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

// The log path's argument gets what the longest other switches and properties leave of msiArguments,
// the property that the run sequence adds last included.
enum {
    kLongestMsiLogArgument =
        sizeof(InstallOptions::msiArguments) - sizeof("/qn REBOOT=ReallySuppress /L*v+  " PATCH_PROPERTY)
};

namespace
{

// The Windows Installer log path, and the same path as it goes into msiArguments.
struct MsiLog {
    char path[256];
    char argument[kLongestMsiLogArgument + 1];
};

} // namespace

// The position (1 to argc-1) of the first argument equal to word, letter case ignored; 0 when none
// is (always 0 when argc is 1 or less).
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

// Copies an argument into the scratch buffer in lower case. Returns false for one too long to hold.
[[nodiscard]] static bool LowerCopy(const char* argument, char* scratch, size_t size)
{
    if (!CopyText(scratch, size, argument)) return false;
    LowerInPlace(scratch);
    return true;
}

// Whether the argument holds "log=", letter case ignored. One too long to hold holds no log path.
// Anywhere in the word, so catalog=x is a log word too, as it has always been: command lines in use rely on it.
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

// Every word is looked at, so that the reboot words are all taken in, whatever their order. Returns
// whether every word was accepted.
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

// The words from position first to last - 1 that pass the test, each in double quotes after a blank,
// as given (cut to fit words, size bytes).
static void ListWords(char* argv[], int first, int last, bool (*test)(const char*), char* words, size_t size)
{
    words[0] = 0;
    for (int i = first; i < last; ++i) {
        size_t length = strlen(words);
        if (test(argv[i])) (void)FormatText(words + length, size - length, " \"%s\"", argv[i]); // cut to fit
    }
}

// A refused command line is logged with the dialog's text and the words refused, before the dialog:
// the log then says why even while the dialog waits, or where no one can see it. The run goes no
// further.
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

// Splits value into drive, directory, file name and extension, as _splitpath does.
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

// Builds the Windows Installer log path from the text after "log=" (already lower case) and the
// Windows directory: a drive keeps the value whole; a directory goes to the root of the Windows
// drive (or stays a network or one-letter relative path); a bare name goes into the Windows
// directory; nothing gives the default name there; ".log" is added to a value with no extension
// unless the path holds ".log" already. Returns false when the path does not fit path (size bytes).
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
        // Network paths (\\srv\share\) and, as command lines in use rely on it, a one-letter relative a\ stay whole.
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

// The log path as the setup program must pass it on. The setup hands everything after /V to the
// Windows Installer, which reads a path with a blank as two words unless it is quoted; inside the /V
// argument a quote is written backslash-quote, and backslashes right before one are doubled, as the C
// runtime reads them. Returns false when the result does not fit argument (size bytes).
[[nodiscard]] static bool QuoteMsiLogPath(const char* path, char* argument, size_t size)
{
    if (strpbrk(path, " \t") == nullptr) return CopyText(argument, size, path);
    size_t length = strlen(path);
    size_t trailing = 0;
    while (trailing < length && path[length - 1 - trailing] == '\\')
        ++trailing;
    return FormatText(argument, size, "\\\"%s%.*s\\\"", path, static_cast<int>(trailing), path + length - trailing);
}

// The position of the first word holding "log=", or 0 when none does. The word check has refused
// every word too long to look into.
[[nodiscard]] static int FindLogWord(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (HoldsLogWord(argv[i])) return i;
    return 0;
}

// Builds the log path from the word at logWord, or the default name in the Windows directory, into
// path (size bytes). Returns false when it cannot be held.
[[nodiscard]] static bool FindMsiLogPath(char* argv[], int logWord, char* path, size_t size)
{
    char windowsDirectory[256];
    if (!GetWindowsDirectoryPath(windowsDirectory, sizeof windowsDirectory)) return false;
    char scratch[kMaxArgumentLength + 1] = "";
    if (logWord && !LowerCopy(argv[logWord], scratch, sizeof scratch)) return false;
    const char* found = strstr(scratch, "log=");
    return BuildMsiLogPath(found ? found + 4 : "", windowsDirectory, path, size);
}

// The first word holding "log=" chooses the Windows Installer log path. A path holding a double quote
// cannot be passed on, and one too long for msiArguments cannot either: both are refused (false).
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

// The options and the Windows Installer text, one log line each. The log path's argument was sized
// to leave room for the longest other pieces, so the text always fits msiArguments.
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
    // The full and the basic user interface wait for answers, and their errors are dialogs: where no
    // one can see them (a deployment agent's job) the setup would wait for ever.
    if (!options->silent && !OsCanShowDialog()) {
        userInterface = "/qn ";
        output.Log("No one can see this desktop: the Windows Installer runs with no user interface");
    }
    (void)AppendText(arguments, size, userInterface);
    // A run that no one watches never restarts unasked; an interactive run without a reboot word
    // restarts, as the patch always has, with someone there to see it.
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
        // Said of the plain logging switch too, as the log always has: readers of the log look for it.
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
