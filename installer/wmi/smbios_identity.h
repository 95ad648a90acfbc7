// The record that one hardware-identity read fills, and the walk that fills it from a raw SMBIOS
// table.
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

// Walks one raw table (structures from index 0 up to the upper bound, no header) and updates the
// identity from its BIOS and System Information structures: a field is overwritten each time a
// structure names it with a non-zero string number. No element outside 0..upper bound is read; a
// structure cut by the end of the table gives nothing and ends the walk.
void WalkSmbiosTable(const OsByteSource* table, HardwareIdentity* identity);

#endif
