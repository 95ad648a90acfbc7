// A stand-in for any program that the tools start (msiexec, the setup programs, the extra fix).
// Copied under the expected file name, it appends one line to the file named by STANDIN_RECORD
// (C:\standin-record.txt by default):
//     <its own file name>|<its command line exactly as given>|<its current directory>
// and exits with the code in STANDIN_EXIT_<FILE NAME IN CAPITALS, WITHOUT .EXE>, or 0.
#include <windows.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

    char variable[MAX_PATH] = "STANDIN_EXIT_";
    size_t length = strlen(variable);
    for (const char* c = name; *c && *c != '.' && length + 1 < sizeof variable; ++c)
        variable[length++] = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    variable[length] = 0;
    char value[32] = "";
    if (GetEnvironmentVariableA(variable, value, sizeof value) > 0) return atoi(value);
    return 0;
}
