// The record a hardware-identity read fills, and the walk that fills it from one raw SMBIOS table.
#ifndef INSTALLER_WMI_SMBIOS_IDENTITY_H
#define INSTALLER_WMI_SMBIOS_IDENTITY_H

#include <stdint.h>

#include "platform/os.h"

// Text fields are NUL-terminated within their widths. A zero-filled record is the empty identity.
struct HardwareIdentity {
    char biosVendor[64];      // BIOS Information (type 0), Vendor
    char biosVersion[16];     // type 0, BIOS Version
    int32_t biosReleaseMonth; // type 0, BIOS Release Date: the number at character 0
    int32_t biosReleaseDay;   // the number at character 3
    int32_t biosReleaseYear;  // the number at character 6
    char manufacturer[64];    // System Information (type 1), Manufacturer
    char productName[64];     // type 1, Product Name
    char machineType[5];      // cut from the product name
    char version[16];         // type 1, Version
    char serialNumber[64];    // type 1, Serial Number
};

// Updates the identity from one raw table's (no header) BIOS and System Information structures, each
// non-zero string number overwriting its field. Reads only within 0..upper bound; a structure cut by
// the table's end gives nothing and ends the walk.
void WalkSmbiosTable(const OsByteSource* table, HardwareIdentity* identity);

#endif
