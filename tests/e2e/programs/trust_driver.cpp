// Asks WinVerifyTrust whether a file's Authenticode signature holds, as Windows asks before it trusts
// a program's publisher, with no user interface and no revocation check (no network here):
//     trust_driver <file>
// prints the result as 0x<8 hexadecimal digits, in capitals> (0: the signature holds) and exits with 0.
#include <windows.h>

#include <softpub.h>
#include <stdio.h>
#include <wintrust.h>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        fprintf(stderr, "usage: trust_driver <file>\n");
        return 2;
    }
    wchar_t path[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH)) return 2;

    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The verification keeps its state until it is closed.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    printf("0x%08lX\n", static_cast<unsigned long>(result));
    return 0;
}
