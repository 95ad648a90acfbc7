// Starts a program and reports its exit code in full: a Linux shell sees only the low 8 bits of a
// Windows program's exit code under Wine (3010 as 194, -1 as 255).
//     exit_code_driver <result file> <seconds> <program> [<word>...]
// runs <program> with the words exactly as they reached the driver (Wine quotes them as it would for
// the program itself), in the driver's environment and current directory and on its standard input,
// output and error, and writes the program's exit code to <result file> as a signed decimal (-1,
// 3010). A program still running after <seconds> is ended, with exit code 124 as timeout(1) gives.
// The driver exits with the program's code, or with 127 and a line on standard error, and no result
// file, when it cannot start it. It shows no dialog of its own: a trace of the message boxes of a run
// is the program's.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const DWORD kTimedOut = 124;
static const int kNotStarted = 127;

// The text after the first word of a command line, split as the C runtime splits words: blanks
// separate them, and double quotes group them.
static const char* AfterWord(const char* commandLine)
{
    const char* c = commandLine;
    while (*c == ' ' || *c == '\t')
        ++c;
    bool quoted = false;
    for (; *c && (quoted || (*c != ' ' && *c != '\t')); ++c)
        if (*c == '"') quoted = !quoted;
    return c;
}

int main(int argc, char* argv[])
{
    if (argc < 4) {
        fprintf(stderr, "usage: exit_code_driver <result file> <seconds> <program> [<word>...]\n");
        return kNotStarted;
    }
    const char* resultFile = argv[1];
    const DWORD milliseconds = static_cast<DWORD>(strtoul(argv[2], nullptr, 10)) * 1000;
    // The driver's own three words go; the program's path is quoted, as Wine quotes it when it starts a
    // program by its path, and its words follow as given.
    const char* words = AfterWord(AfterWord(AfterWord(AfterWord(GetCommandLineA()))));
    char commandLine[32768];
    int length = snprintf(commandLine, sizeof commandLine, "\"%s\"%s", argv[3], words);
    if (length < 0 || static_cast<size_t>(length) >= sizeof commandLine) {
        fprintf(stderr, "exit_code_driver: the command line is too long\n");
        return kNotStarted;
    }

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    SetHandleInformation(startup.hStdInput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(startup.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        fprintf(stderr, "exit_code_driver: cannot start %s (Windows error %lu)\n", commandLine,
                static_cast<unsigned long>(GetLastError()));
        return kNotStarted;
    }
    CloseHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, milliseconds) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, kTimedOut);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);

    FILE* result = fopen(resultFile, "w");
    if (!result || fprintf(result, "%ld\n", static_cast<long>(static_cast<LONG>(exitCode))) < 0 ||
        fclose(result) != 0) {
        fprintf(stderr, "exit_code_driver: cannot write %s\n", resultFile);
        return kNotStarted;
    }
    return static_cast<int>(exitCode);
}
