// Fuzzes the walk of raw SMBIOS tables: any bytes, split into instances, are walked with no element
// read outside a table (the fake machine aborts on one), no write past a field or a caller's buffer
// of exactly the documented width, and outputs that stay consistent.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <optional>
#include <vector>

#include "installer/wmi/hardware_identity.h"
#include "tests/fake/fake_os.h"

namespace
{

// A text buffer on the heap of exactly size bytes, so that AddressSanitizer sees any byte past it.
std::unique_ptr<char[]> Buffer(size_t size)
{
    std::unique_ptr<char[]> buffer(new char[size]);
    memset(buffer.get(), 'x', size - 1);
    buffer[size - 1] = 0;
    return buffer;
}

void CheckText(const char* text, size_t size)
{
    if (memchr(text, 0, size) == nullptr) abort();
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
    auto biosVendor = Buffer(64), biosVersion = Buffer(16), manufacturer = Buffer(64), productName = Buffer(64);
    auto machineType = Buffer(5), version = Buffer(16), serialNumber = Buffer(64);
    int32_t month = 0, day = 0, year = 0;
    long status = GetHardwareIdentity(biosVendor.get(), biosVersion.get(), &month, &day, &year, manufacturer.get(),
                                      productName.get(), machineType.get(), version.get(), serialNumber.get());
    if (status != kAllTablesRead) abort();
    CheckText(biosVendor.get(), 64);
    CheckText(biosVersion.get(), 16);
    CheckText(manufacturer.get(), 64);
    CheckText(productName.get(), 64);
    CheckText(version.get(), 16);
    CheckText(serialNumber.get(), 64);
    // The machine type is "0000" exactly when there is no product name, else 1 to 4 characters of it.
    size_t typeLength = strnlen(machineType.get(), 5);
    if (typeLength == 0 || typeLength > 4) abort();
    if ((productName[0] == 0) != (strcmp(machineType.get(), "0000") == 0) &&
        strstr(productName.get(), "0000") == nullptr)
        abort();
    return 0;
}
