// The hardware identity from the raw SMBIOS tables: what the installer logs and picks its files by.
#ifndef INSTALLER_WMI_HARDWARE_IDENTITY_H
#define INSTALLER_WMI_HARDWARE_IDENTITY_H

#include "installer/wmi/smbios_identity.h"

// A read's status is WMI's HRESULT: negative when unreadable, this (WBEM_S_FALSE) once all were read.
enum : long { kAllTablesRead = 1 };

// Fields not logged are kept too: they show why a machine's type came out wrong.
struct [[nodiscard]] HardwareIdentityRead {
    // As the tables gave it, but machineType "0000" without a product name; empty and 0 if nothing read.
    HardwareIdentity identity;
    long status;
};

// Reads every raw SMBIOS table of the machine into one identity.
[[nodiscard]] HardwareIdentityRead GetHardwareIdentity();

#endif
