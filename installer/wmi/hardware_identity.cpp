// The hardware identity: every raw SMBIOS table of the machine walked into one record.
#include "installer/wmi/hardware_identity.h"

#include <string.h>

#include "common/text.h"
#include "platform/os.h"

static void WalkTableInto(const OsByteSource* table, void* identity)
{
    WalkSmbiosTable(table, static_cast<HardwareIdentity*>(identity));
}

HardwareIdentityRead GetHardwareIdentity()
{
    HardwareIdentityRead read;
    memset(&read, 0, sizeof read);
    read.status = OsReadRawSmbiosTables(WalkTableInto, &read.identity);
    // "0000", not empty: the log's Model line shows no product name was read, and no listed type matches.
    if (read.identity.machineType[0] == 0)
        CopyTextCut(read.identity.machineType, sizeof read.identity.machineType, "0000");
    return read;
}
