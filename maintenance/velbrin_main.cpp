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
static const char kNothingToRemove[] = "velbrin is unable to locate any qxFixes for removal";
static const char kRemovingAll[] = "Removing all Korvane patches on the system";

static VelbrinExitCode EndWithUsage()
{
    PrintUsage();
    return kVelbrinExitFailure;
}

// A log word begins with LOG=, in any letter case.
[[nodiscard]] static bool IsLogWord(const char* word)
{
    char start[5];
    CopyTextPart(start, sizeof start, word, 4);
    return CompareIgnoreCase(start, "log=") == 0;
}

// Refused before anything runs, so that a mistyped word cannot end a run that did nothing with 0. The
// name after REMOVE may be anything; HELP and /h are known anywhere, though they act only first.
[[nodiscard]] static bool AllWordsKnown(int argc, char* argv[])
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

// A second LOG= starts another file, with the start-up lines again so that each says which version
// wrote it.
static void TakeLogWord(Output& output, const char* word)
{
    output.SetApplicationLog(true);
    output.SetLogPath(word + 4);
    output.LogFormat("velbrin version: %s", kVersion);
    output.LogFormat("Build level: %s", kBuildLevel);
}

static void ListPatches(Output& output, PatchList* list)
{
    output.Write({Channel::kDebugLog}, "Running LIST");
    int count = BuildPatchList(output, list);
    PrintPatchList(output, list->records, count);
}

// The named qxFix, or every one for ALL, from a fresh list; false when none found or a removal failed.
[[nodiscard]] static bool RemovePatches(Output& output, const char* word, PatchList* list)
{
    // One too long matches no record; passed on whole, so that "not installed" names it as given.
    char target[sizeof(PatchRecord::name)];
    const char* name = CopyText(target, sizeof target, word) ? target : word;
    int count = BuildPatchList(output, list);
    if (!PatchesFound(count)) {
        output.Write({Channel::kLog, Channel::kConsoleLine}, kNothingToRemove);
        return false;
    }
    if (CompareIgnoreCase(name, "ALL") == 0) {
        output.Write({Channel::kLog, Channel::kConsole}, kRemovingAll);
        return RemoveAllPatches(output, list->records, count);
    }
    return RemovePatch(output, name, list->records, count);
}

// The words left to right; returns the exit code.
static VelbrinExitCode RunWords(Output& output, int argc, char* argv[], PatchList* list)
{
    if (argc < 2) return EndWithUsage();
    // Help is asked for first; a HELP further on would end a run whose earlier words have already acted.
    if (CompareIgnoreCase(argv[1], "/h") == 0 || CompareIgnoreCase(argv[1], "HELP") == 0) return EndWithUsage();
    if (!AllWordsKnown(argc, argv)) return EndWithUsage();

    VelbrinExitCode result = kVelbrinExitSuccess;
    // An option alone has nothing to act on: usage. DEBUG wants a LOG= and a job beside it. The whole
    // line counts wherever its words stand, as always, so that scripts keep their results.
    const int words = argc - 1;
    for (int i = 1; i < argc; ++i) {
        char* word = argv[i];
        // Lowered in place, as always: the comparisons and Windows file names ignore case; the log path shows it.
        LowerInPlace(word);
        if (IsLogWord(word)) {
            if (words < 2) return EndWithUsage();
            TakeLogWord(output, word);
        } else if (CompareIgnoreCase(word, "DEBUG") == 0) {
            if (words < 3) return EndWithUsage();
            output.SetDebugLog(true);
            output.Write({Channel::kDebugLog}, "Debug logging enabled");
        } else if (CompareIgnoreCase(word, "SILENT") == 0) {
            if (words < 2) return EndWithUsage();
            output.SetConsole(false);
            output.Write({Channel::kDebugLog}, "Running SILENT");
        } else if (CompareIgnoreCase(word, "LIST") == 0) {
            ListPatches(output, list);
        } else if (CompareIgnoreCase(word, "REMOVE") == 0) {
            output.Write({Channel::kDebugLog}, "Running REMOVE");
            if (i + 1 >= argc) {
                output.Write({Channel::kLog, Channel::kConsoleLine}, kNoPatchName);
                return EndWithUsage();
            }
            ++i; // the name is taken as it stands, never as a command word
            if (!RemovePatches(output, argv[i], list)) result = kVelbrinExitFailure;
        }
    }
    return result;
}

VelbrinExitCode VelbrinMain(int argc, char* argv[])
{
    // The box for an unopenable log says velbrin.log, the name administrators know, whatever LOG= gave.
    // The console is on; the logs stay off until LOG= and DEBUG.
    Output output("velbrin", "velbrin.log");
    output.SetConsole(true);
    // One list for the run, rebuilt by every LIST and REMOVE, freed here whichever way the run ends.
    PatchList list;
    InitPatchList(&list);
    VelbrinExitCode result = RunWords(output, argc, argv, &list);
    FreePatchList(&list);
    // A run whose log misses a line cannot be trusted by whoever collects that log.
    return output.LinesLost() ? kVelbrinExitFailure : result;
}
