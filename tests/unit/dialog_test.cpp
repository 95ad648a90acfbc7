// Every dialog of both programs where no one can see it, as in a job that a deployment agent runs as
// a service: nothing is shown, and the run goes on as if OK had been pressed, with the same log lines,
// the same children, the same service requests and the same exit code as where a person closes it.
#include <string>
#include <vector>

#include "common/windows_installer.h"
#include "installer/tarsenel_main.h"
#include "maintenance/velbrin_main.h"
#include "tests/shared/command_words.h"
#include "tests/unit/korvane_machine.h"
#include "tests/unit/machine_test.h"

namespace
{

const char kToolLog[] = "C:\\missing\\inv.log"; // never written: its folder is missing

// What a run leaves behind, apart from its dialogs.
struct Outcome {
    int exitCode;
    std::vector<std::string> log;
    std::vector<std::string> commandLines;
    std::vector<std::string> serviceRequests;
    std::string out;
};

enum Fault {
    kNoFault,
    kVersion421,
    kNoVersion,
    kNoSetupProgram,
    kSetupWillNotStart,
    kSetupFails,
    kInstallerLogUnwritable,
};

enum Program { kTarsenel, kVelbrin };

// A Korvane Server with its two services running and its package folder (the current directory)
// holding the extra fix and the setup programs, with the fault given.
void PrepareServer(Fault fault)
{
    korvane::MachineSetup setup;
    if (fault == kVersion421) setup.version = "4.21";
    if (fault == kNoVersion) setup.version = nullptr;
    korvane::Prepare(setup);
    if (fault == kNoSetupProgram)
        fake::Fail("OsGetFileAttributes", OS_ERROR_FILE_NOT_FOUND); // the first file looked for
    if (fault == kSetupFails) fake::AddProgram(korvane::kServerSetup, kInstallerFatalError);
    if (fault == kSetupWillNotStart) fake::Fail("OsCreateProcess", OS_ERROR_ACCESS_DENIED, 1); // the extra fix starts
    if (fault == kInstallerLogUnwritable) fake::Fail("OsAppendToFile", OS_ERROR_ACCESS_DENIED, 0, 1000);
}

// Runs the program on a new server with the fault given, dialogs seen or not.
Outcome RunOnce(Program program, const std::vector<std::string>& words, Fault fault, bool dialogsVisible,
                const char* log)
{
    fake::Reset();
    fake::SetDialogsVisible(dialogsVisible);
    PrepareServer(fault);
    Arguments arguments(program == kTarsenel ? "tarsenel.exe" : "velbrin.exe", words);
    Outcome outcome;
    outcome.exitCode = program == kTarsenel ? TarsenelMain(arguments.argc(), arguments.argv())
                                            : VelbrinMain(arguments.argc(), arguments.argv());
    outcome.log = LogMessages(log);
    for (const fake::Started& started : fake::StartedProcesses())
        outcome.commandLines.push_back(started.commandLine);
    outcome.serviceRequests = Requests();
    outcome.out = fake::Stdout();
    return outcome;
}

// Whether some message of the log holds the text, alone or with more around it.
bool SomeMessageContains(const std::vector<std::string>& log, const std::string& text)
{
    for (const std::string& message : log)
        if (message.find(text) != std::string::npos) return true;
    return false;
}

const char kHiddenUserInterface[] = "No one can see this desktop: the Windows Installer runs with no user interface";

// A setup command line, or its log line, as an interactive run gives it where no one can see it.
std::string WithHiddenUserInterface(std::string line)
{
    size_t at = line.find("/V\"");
    if (at != std::string::npos) line.insert(at + 3, "/qn ");
    return line;
}

using DialogTest = MachineTest;

TEST_F(DialogTest, NoDialogIsShownWhereNoOneCanSeeItAndTheRunGoesOnAsAfterOk)
{
    struct Case {
        const char* label;
        Program program;
        std::vector<std::string> words;
        Fault fault;
        const char* caption; // of the dialogs the run shows where someone sees them
        bool textLogged;     // the log holds each dialog's text; not so where the log is what failed
    };
    const char* parameters = "QX Critical Fix (qxFix) Command Line Parameters";
    const char* run = "kvn4.22.00pf2 QX Critical Fix (qxFix)";
    const char* create = "Failed to create process";
    const char* logError = "Application Execution Error";
    const Case cases[] = {
        {"a refused word", kTarsenel, {"silent", "bogus"}, kNoFault, parameters, true},
        {"reboot words that contradict each other", kTarsenel, {"noreboot", "forcereboot"}, kNoFault, parameters, true},
        // The log gets the help's narrower copy; the command-line test holds it to the text.
        {"help", kTarsenel, {"silent", "/?"}, kNoFault, parameters, false},
        {"version 4.21, silent", kTarsenel, {"silent"}, kVersion421, run, true},
        {"no version, silent", kTarsenel, {"silent"}, kNoVersion, run, true},
        {"setup program fails, interactive", kTarsenel, {"noreboot"}, kSetupFails, run, true},
        {"setup program will not start, silent", kTarsenel, {"silent"}, kSetupWillNotStart, create, true},
        {"setup program missing, interactive", kTarsenel, {"noreboot"}, kNoSetupProgram, run, true},
        {"installer's log unwritable", kTarsenel, {"silent"}, kInstallerLogUnwritable, logError, false},
        {"velbrin's log in a missing folder",
         kVelbrin,
         {"SILENT", "LOG=c:\\missing\\inv.log", "LIST"},
         kNoFault,
         logError,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ", " + Words(c.words));
        const char* log = c.program == kTarsenel ? kInstallerLog : kToolLog;
        Outcome seen = RunOnce(c.program, c.words, c.fault, true, log);
        std::vector<fake::Dialog> dialogs = fake::Dialogs();
        ASSERT_FALSE(dialogs.empty()) << "the case shows no dialog where someone sees it";
        for (const fake::Dialog& dialog : dialogs) {
            EXPECT_EQ(dialog.caption, c.caption);
            if (c.textLogged) EXPECT_TRUE(SomeMessageContains(seen.log, dialog.text)) << dialog.text;
        }

        // Where no one can see, an interactive run gives the Windows Installer no user interface, and
        // says so in its log; nothing else differs.
        if (c.program == kTarsenel && c.words == std::vector<std::string>{"noreboot"}) {
            seen.log.insert(seen.log.begin() + 1, kHiddenUserInterface);
            for (std::string& line : seen.commandLines)
                line = WithHiddenUserInterface(line);
            for (std::string& line : seen.log)
                line = WithHiddenUserInterface(line);
        }
        Outcome unseen = RunOnce(c.program, c.words, c.fault, false, log);
        EXPECT_TRUE(fake::Dialogs().empty());
        EXPECT_EQ(unseen.exitCode, seen.exitCode);
        EXPECT_EQ(unseen.log, seen.log);
        EXPECT_EQ(unseen.commandLines, seen.commandLines);
        EXPECT_EQ(unseen.serviceRequests, seen.serviceRequests);
        EXPECT_EQ(unseen.out, seen.out);
    }
}

} // namespace
