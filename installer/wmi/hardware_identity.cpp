// The hardware identity: every raw SMBIOS table of the machine walked into one record, and the
// record copied out to the caller's buffers.
#include "installer/wmi/hardware_identity.h"

#include <string.h>

#include "common/text.h"
#include "installer/wmi/smbios_identity.h"
#include "platform/os.h"

static void WalkTableInto(const OsByteSource* table, void* identity)
{
    WalkSmbiosTable(table, static_cast<HardwareIdentity*>(identity));
}

// Copies a field out to a caller's buffer of at least size bytes, when the buffer was given.
static void CopyOut(char* buffer, size_t size, const char* field)
{
    if (buffer != nullptr) CopyTextCut(buffer, size, field);
}

long GetHardwareIdentity(char* biosVendor, char* biosVersion, int32_t* biosReleaseMonth, int32_t* biosReleaseDay,
                         int32_t* biosReleaseYear, char* manufacturer, char* productName, char* machineType,
                         char* version, char* serialNumber)
{
    HardwareIdentity identity;
    memset(&identity, 0, sizeof identity);
    long status = OsReadRawSmbiosTables(WalkTableInto, &identity);

    CopyOut(biosVendor, sizeof identity.biosVendor, identity.biosVendor);
    CopyOut(biosVersion, sizeof identity.biosVersion, identity.biosVersion);
    if (biosReleaseMonth != nullptr) *biosReleaseMonth = identity.biosReleaseMonth;
    if (biosReleaseDay != nullptr) *biosReleaseDay = identity.biosReleaseDay;
    if (biosReleaseYear != nullptr) *biosReleaseYear = identity.biosReleaseYear;
    CopyOut(manufacturer, sizeof identity.manufacturer, identity.manufacturer);
    CopyOut(productName, sizeof identity.productName, identity.productName);
    // "0000" and not an empty type, so that the log's Model line shows that no product name was
    // read, and no listed machine type matches it.
    CopyOut(machineType, sizeof identity.machineType, identity.machineType[0] != 0 ? identity.machineType : "0000");
    // A caller that gives these two keeps its own text when the firmware names none.
    if (identity.version[0] != 0) CopyOut(version, sizeof identity.version, identity.version);
    if (identity.serialNumber[0] != 0) CopyOut(serialNumber, sizeof identity.serialNumber, identity.serialNumber);
    return status;
}
