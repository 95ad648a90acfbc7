// One installed qxFix as the maintenance tool knows it (the list of them: patch_list.h).
#ifndef MAINTENANCE_PATCH_RECORD_H
#define MAINTENANCE_PATCH_RECORD_H

// Fixed-width texts; one that does not fit is never stored in part (but Description and Group, cut).
struct PatchRecord {
    char name[15];              // the qxFix's key name under the product's Patches node
    char packageCode[50];       // the Windows Installer patch code, braced
    char description[256];      // value Description
    char uninstallCommand[256]; // "msiexec.exe /package <product> /uninstall <patch> /passive /norestart"
    char installDate[9];        // value Installed of the Windows Installer patch key (YYYYMMDD)
    char group[256];            // value Group
    char baseProductCode[50];   // value BaseProductCode: the product the qxFix applies to, braced
};

#endif
