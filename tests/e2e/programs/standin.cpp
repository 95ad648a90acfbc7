// A stand-in for any program that the tools start (msiexec, the setup programs, the extra fix).
// Copied under the expected file name, it appends one line to the file named by STANDIN_RECORD
// (C:\standin-record.txt by default):
//     <its own file name>|<its command line exactly as given>|<its current directory>
// then waits the milliseconds in STANDIN_SLEEP_<NAME>, if set, and exits with the code in
// STANDIN_EXIT_<NAME>, or 0; <NAME> is its file name in capitals up to the first dot
// (kvn4.22.00pf2Server.exe: KVN4). The line is written before the wait, so that a test can see that
// a slow stand-in has started.
#include <windows.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The environment variable <prefix><NAME> into value; false when it is not set.
static bool Setting(const char* prefix, const char* name, char* value, DWORD size)
{
    char variable[MAX_PATH];
    snprintf(variable, sizeof variable, "%s", prefix);
    size_t length = strlen(variable);
    for (const char* c = name; *c && *c != '.' && length + 1 < sizeof variable; ++c)
        variable[length++] = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    variable[length] = 0;
    return GetEnvironmentVariableA(variable, value, size) > 0;
}

int main()
{
    char module[MAX_PATH] = "";
    GetModuleFileNameA(NULL, module, sizeof module);
    const char* name = strrchr(module, '\\') ? strrchr(module, '\\') + 1 : module;
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);

    char record[MAX_PATH] = "C:\\standin-record.txt";
    GetEnvironmentVariableA("STANDIN_RECORD", record, sizeof record);
    FILE* file = fopen(record, "ab");
    if (file) {
        fprintf(file, "%s|%s|%s\n", name, GetCommandLineA(), directory);
        fclose(file);
    }

    char value[32] = "";
    if (Setting("STANDIN_SLEEP_", name, value, sizeof value)) Sleep(static_cast<DWORD>(atoi(value)));
    if (Setting("STANDIN_EXIT_", name, value, sizeof value)) return atoi(value);
    return 0;
}
