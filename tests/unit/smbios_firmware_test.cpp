// The walk of raw SMBIOS tables against real firmware: the tables of three real machines
// (tests/fixtures/smbios/) walked into an identity, field by field, against what a reference
// decoder reads from the same tables.
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/wmi/smbios_identity.h"

namespace
{

// The fixtures sit beside the tests in the source tree; this file is compiled by its full path, so
// they are found from it wherever the tree is checked out and whatever directory the tests run in.
std::string FixturePath(const std::string& name)
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/unit/")) + "/fixtures/smbios/" + name;
}

bool ReadFile(const std::string& path, std::string* content)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        content->append(buffer, got);
    fclose(file);
    return true;
}

// The dump holds the entry point first and the structure table from this offset to its end; WMI's
// "SMBiosData" holds the table alone.
const size_t kTableOffset = 32;

// The table as WMI hands it over: read by index, any index outside it a fault of the walk.
long UpperBound(const void* context, long* upperBound)
{
    *upperBound = static_cast<long>(static_cast<const std::string*>(context)->size()) - 1;
    return 0;
}

long Element(const void* context, long index, uint8_t* value)
{
    const std::string* table = static_cast<const std::string*>(context);
    if (index < 0 || static_cast<size_t>(index) >= table->size()) {
        ADD_FAILURE() << "element " << index << " read outside a table of " << table->size() << " bytes";
        return static_cast<long>(static_cast<int32_t>(0x8002000B)); // DISP_E_BADINDEX
    }
    *value = static_cast<uint8_t>((*table)[static_cast<size_t>(index)]);
    return 0;
}

// "name=value" lines; a value keeps its trailing blanks, since a field cut to its width may end in one.
std::map<std::string, std::string> ReadExpected(const std::string& text)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return fields;
}

TEST(SmbiosFirmwareTest, TablesOfRealMachinesGiveWhatAReferenceDecoderReads)
{
    for (const char* machine : {"Lenovo-ThinkPad-T480", "SuperMicro-X9DBL", "VMWare"}) {
        SCOPED_TRACE(machine);
        std::string dump, expectedText;
        ASSERT_TRUE(ReadFile(FixturePath(std::string(machine) + ".bin"), &dump)) << FixturePath(machine);
        ASSERT_TRUE(ReadFile(FixturePath(std::string(machine) + ".expected"), &expectedText));
        ASSERT_GT(dump.size(), kTableOffset);
        std::map<std::string, std::string> expected = ReadExpected(expectedText);
        ASSERT_EQ(expected.size(), 10u) << "fields of the .expected file";

        std::string table = dump.substr(kTableOffset);
        OsByteSource source{UpperBound, Element, &table};
        HardwareIdentity identity = {};
        WalkSmbiosTable(&source, &identity);

        EXPECT_EQ(identity.biosVendor, expected["bios_vendor"]);
        EXPECT_EQ(identity.biosVersion, expected["bios_version"]);
        EXPECT_EQ(std::to_string(identity.biosReleaseMonth), expected["month"]);
        EXPECT_EQ(std::to_string(identity.biosReleaseDay), expected["day"]);
        EXPECT_EQ(std::to_string(identity.biosReleaseYear), expected["year"]);
        EXPECT_EQ(identity.manufacturer, expected["manufacturer"]);
        EXPECT_EQ(identity.productName, expected["product"]);
        EXPECT_EQ(identity.machineType, expected["machine_type"]);
        EXPECT_EQ(identity.version, expected["version"]);
        EXPECT_EQ(identity.serialNumber, expected["serial"]);
    }
}

} // namespace
