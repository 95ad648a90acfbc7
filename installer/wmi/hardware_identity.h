// The machine's hardware identity, read from its raw SMBIOS tables: the manufacturer, product name
// and machine type that the installer logs, and by which it picks its machine-type files.
#ifndef INSTALLER_WMI_HARDWARE_IDENTITY_H
#define INSTALLER_WMI_HARDWARE_IDENTITY_H

#include <stdint.h>

// The status of a read is the HRESULT that WMI gave: negative when the tables could not be read,
// else that of the enumeration's last step, which is this one (WBEM_S_FALSE) once every table has
// been read.
enum : long { kAllTablesRead = 1 };

// Reads the identity and copies it out to every buffer given (any text buffer may be null):
// BIOS vendor (64 bytes), BIOS version (16), the BIOS release month, day and year, manufacturer (64),
// product name (64), machine type (5), version (16) and serial number (64). When nothing was read,
// the texts are empty, the machine type "0000" and the date 0, 0, 0; version and serial number are
// then left unchanged. Returns the status of the read.
// The fields the installer does not log come out too: the walk finds them in the same two
// structures, and they are what to look at when a machine's type comes out wrong.
long GetHardwareIdentity(char* biosVendor, char* biosVersion, int32_t* biosReleaseMonth, int32_t* biosReleaseDay,
                         int32_t* biosReleaseYear, char* manufacturer, char* productName, char* machineType,
                         char* version, char* serialNumber);

#endif
