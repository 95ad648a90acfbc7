// Where the Windows Installer keeps its records of installed products and patches, below
// HKEY_LOCAL_MACHINE. It keeps them in the 64-bit registry view of a 64-bit Windows, so a 32-bit
// program reads them with KEY_WOW64_64KEY (which a 32-bit Windows ignores). Key names in the tree
// are packed GUIDs (common/guid_text.h).
#ifndef COMMON_WINDOWS_INSTALLER_H
#define COMMON_WINDOWS_INSTALLER_H

// One key per account below it; per-machine installations are the local system's.
#define INSTALLER_USER_DATA_PATH "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\"
#define INSTALLER_MACHINE_ACCOUNT "S-1-5-18"

#endif
