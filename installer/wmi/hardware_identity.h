// The machine's hardware identity, read from its raw SMBIOS tables: the manufacturer, product name
// and machine type that the installer logs, and by which it picks its machine-type files.
#ifndef INSTALLER_WMI_HARDWARE_IDENTITY_H
#define INSTALLER_WMI_HARDWARE_IDENTITY_H

#include "installer/wmi/smbios_identity.h"

// The status of a read is the HRESULT that WMI gave: negative when the tables could not be read,
// else that of the enumeration's last step, which is this one (WBEM_S_FALSE) once every table has
// been read.
enum : long { kAllTablesRead = 1 };

// What one read gives. The fields the installer does not log come out too: the walk finds them in
// the same two structures, and they are what to look at when a machine's type comes out wrong.
struct [[nodiscard]] HardwareIdentityRead {
    // Every field as the tables gave it, but for a machine type of "0000" when no product name was
    // read. When nothing was read, the texts are empty and the date 0, 0, 0.
    HardwareIdentity identity;
    long status; // the status of the read
};

// Reads every raw SMBIOS table of the machine into one identity.
[[nodiscard]] HardwareIdentityRead GetHardwareIdentity();

#endif
