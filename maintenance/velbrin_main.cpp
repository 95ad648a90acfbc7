#include "maintenance/velbrin_main.h"

#include "common/output.h"
#include "common/text.h"
#include "maintenance/patch_list.h"
#include "maintenance/patch_listing.h"
#include "maintenance/patch_records.h"
#include "maintenance/patch_removal.h"
#include "maintenance/usage_text.h"

static const char kVersion[] = "1.0.0.0";
static const char kBuildLevel[] = "Level_01";

static const char kNoPatchName[] = "The name of a patch must be specified with the REMOVE argument";
static const char kNoPatchNameLine[] = "The name of a patch must be specified with the REMOVE argument\n";
static const char kNothingToRemove[] = "velbrin is unable to locate any qxFixes for removal";
static const char kNothingToRemoveLine[] = "velbrin is unable to locate any qxFixes for removal\n";
static const char kRemovingAll[] = "Removing all Korvane patches on the system";

static int EndWithUsage()
{
    PrintUsage();
    return 1;
}

// A log word begins with LOG=, in any letter case.
static bool IsLogWord(const char* word)
{
    char start[5];
    CopyTextPart(start, sizeof start, word, 4);
    return CompareIgnoreCase(start, "log=") == 0;
}

// A word that is none of the tool's own is refused before anything runs, so that a mistyped word
// cannot end a run that did nothing with exit code 0. The name after REMOVE is taken whatever it
// is; HELP and /h are known anywhere, though they act only as the first word. The words are compared
// without regard to letter case and left as they stand for the scan.
static bool AllWordsKnown(int argc, char* argv[])
{
    static const char* const kWords[] = {"DEBUG", "SILENT", "LIST", "HELP", "/h"};
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (CompareIgnoreCase(word, "REMOVE") == 0) {
            ++i;
            continue;
        }
        bool known = IsLogWord(word);
        for (const char* own : kWords)
            known = known || CompareIgnoreCase(word, own) == 0;
        if (!known) return false;
    }
    return true;
}

// LOG=<path>: application logging on, the path as given (lowered), and the start-up lines in it.
static void TakeLogWord(const char* word)
{
    g_outputSettings.applicationLogging = 1;
    SetLogPath(word + 4);
    WriteLogFormat("velbrin version: %s", kVersion);
    WriteLogFormat("Build level: %s", kBuildLevel);
}

static void ListPatches(PatchList* list)
{
    WriteDebugLog("Running LIST");
    int count = BuildPatchList(list);
    PrintPatchList(list->records, count);
}

// REMOVE <name>: rebuilds the list and removes the named qxFix, or every one for ALL. Returns false
// when nothing was found to remove or a removal failed.
static bool RemovePatches(const char* word, PatchList* list)
{
    // A name too long for the target can match no record (their names are as short); it is passed
    // on whole, so that the "not installed" message names it as given.
    char target[sizeof(PatchRecord::name)];
    const char* name = CopyText(target, sizeof target, word) == 0 ? target : word;
    int count = BuildPatchList(list);
    if (count < 1) {
        WriteLog(kNothingToRemove);
        PrintMessage(kNothingToRemoveLine);
        return false;
    }
    if (CompareIgnoreCase(name, "ALL") == 0) {
        LogAndPrint(kRemovingAll);
        return RemoveAllPatches(list->records, count) == 1;
    }
    return RemovePatch(name, list->records, count) == 1;
}

// Takes the words after the program name from left to right. Returns the exit code.
static int RunWords(int argc, char* argv[], PatchList* list)
{
    if (argc < 2) return EndWithUsage();
    if (CompareIgnoreCase(argv[1], "/h") == 0 || CompareIgnoreCase(argv[1], "HELP") == 0) return EndWithUsage();
    if (!AllWordsKnown(argc, argv)) return EndWithUsage();

    int result = 0;
    // The option words need enough words on the whole command line, wherever those stand.
    const int words = argc - 1;
    for (int i = 1; i < argc; ++i) {
        char* word = argv[i];
        LowerInPlace(word);
        if (IsLogWord(word)) {
            if (words < 2) return EndWithUsage();
            TakeLogWord(word);
        } else if (CompareIgnoreCase(word, "DEBUG") == 0) {
            if (words < 3) return EndWithUsage();
            g_outputSettings.debugLogging = 1;
            WriteDebugLog("Debug logging enabled");
        } else if (CompareIgnoreCase(word, "SILENT") == 0) {
            if (words < 2) return EndWithUsage();
            g_outputSettings.console = 0;
            WriteDebugLog("Running SILENT");
        } else if (CompareIgnoreCase(word, "LIST") == 0) {
            ListPatches(list);
        } else if (CompareIgnoreCase(word, "REMOVE") == 0) {
            WriteDebugLog("Running REMOVE");
            if (i + 1 >= argc) {
                WriteLog(kNoPatchName);
                PrintMessage(kNoPatchNameLine);
                return EndWithUsage();
            }
            ++i; // the name is taken as it stands, never as a command word
            if (!RemovePatches(argv[i], list)) result = 1;
        }
    }
    return result;
}

int VelbrinMain(int argc, char* argv[])
{
    UseMaintenanceOutputSettings();
    // One list for the run, rebuilt by every LIST and REMOVE, freed here whichever way the run ends.
    PatchList list;
    InitPatchList(&list);
    int result = RunWords(argc, argv, &list);
    FreePatchList(&list);
    // A run whose log misses a line cannot be trusted by whoever collects that log.
    return LogLinesLost() ? 1 : result;
}
