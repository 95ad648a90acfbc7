// Fuzzes the walk of raw SMBIOS tables: any bytes, split into instances, are walked with no element
// read outside a table (the fake machine aborts on one), every text ended within its field, and
// outputs that stay consistent.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <optional>
#include <vector>

#include "installer/wmi/hardware_identity.h"
#include "tests/fake/fake_os.h"

namespace
{

template <size_t N> void CheckText(const char (&text)[N])
{
    if (memchr(text, 0, N) == nullptr) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Instances are separated by the four bytes "INST"; an instance "NULL" has no readable value.
    std::vector<std::optional<std::vector<uint8_t>>> tables(1, std::vector<uint8_t>());
    for (size_t i = 0; i < size; ++i) {
        if (i + 4 <= size && memcmp(data + i, "INST", 4) == 0) {
            tables.emplace_back(std::vector<uint8_t>());
            i += 3;
        } else {
            tables.back()->push_back(data[i]);
        }
    }
    for (auto& table : tables)
        if (table->size() == 4 && memcmp(table->data(), "NULL", 4) == 0) table.reset();

    fake::Reset();
    fake::SetSmbiosTables(tables);
    const HardwareIdentityRead read = GetHardwareIdentity();
    if (read.status != kAllTablesRead) abort();
    const HardwareIdentity& id = read.identity;
    CheckText(id.biosVendor);
    CheckText(id.biosVersion);
    CheckText(id.manufacturer);
    CheckText(id.productName);
    CheckText(id.version);
    CheckText(id.serialNumber);
    // The machine type is "0000" exactly when there is no product name, else 1 to 4 characters of it.
    size_t typeLength = strnlen(id.machineType, sizeof id.machineType);
    if (typeLength == 0 || typeLength > 4) abort();
    if ((id.productName[0] == 0) != (strcmp(id.machineType, "0000") == 0) && strstr(id.productName, "0000") == nullptr)
        abort();
    return 0;
}
