// The hardware identity: the walk of raw SMBIOS tables into manufacturer, product name, machine
// type, BIOS fields and the rest, and the defaults when nothing could be read.
#include <optional>
#include <string>
#include <vector>

#include "installer/wmi/hardware_identity.h"
#include "tests/unit/machine_test.h"

namespace
{

typedef std::vector<uint8_t> Bytes;

const long kInvalidNamespace = static_cast<int32_t>(0x8004100E); // WBEM_E_INVALID_NAMESPACE

// One structure: type, length, handle 0, a formatted area of length - 4 bytes holding the given
// bytes at their offsets, and the string set (two zero bytes when there is no string).
Bytes Structure(uint8_t type, uint8_t length, const std::vector<std::pair<int, uint8_t>>& fields,
                const std::vector<std::string>& strings)
{
    Bytes bytes(length < 4 ? 4 : length, 0);
    bytes[0] = type;
    bytes[1] = length;
    for (const auto& field : fields)
        bytes[static_cast<size_t>(field.first)] = field.second;
    for (const std::string& text : strings) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    if (strings.empty()) bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The strings given, numbered from 1 in order; an empty text gets string number 0 and no string.
struct Numbered {
    std::vector<uint8_t> numbers;
    std::vector<std::string> strings;
};
Numbered Number(const std::vector<std::string>& texts)
{
    Numbered out;
    for (const std::string& text : texts) {
        if (text.empty()) {
            out.numbers.push_back(0);
        } else {
            out.strings.push_back(text);
            out.numbers.push_back(static_cast<uint8_t>(out.strings.size()));
        }
    }
    return out;
}

// BIOS Information (type 0, 24 bytes): Vendor at 4, BIOS Version at 5, Release Date at 8.
Bytes Bios(const std::string& vendor, const std::string& version, const std::string& date)
{
    Numbered n = Number({vendor, version, date});
    return Structure(0, 0x18, {{4, n.numbers[0]}, {5, n.numbers[1]}, {8, n.numbers[2]}}, n.strings);
}

// System Information (type 1, 27 bytes): Manufacturer at 4, Product Name at 5, Version at 6,
// Serial Number at 7.
Bytes System(const std::string& manufacturer, const std::string& product, const std::string& version = "",
             const std::string& serial = "")
{
    Numbered n = Number({manufacturer, product, version, serial});
    return Structure(1, 0x1b, {{4, n.numbers[0]}, {5, n.numbers[1]}, {6, n.numbers[2]}, {7, n.numbers[3]}}, n.strings);
}

Bytes EndOfTable() { return Structure(127, 4, {}, {}); }

Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The read of the instances given, with the status that the read of the tables ends with.
HardwareIdentityRead ReadWithStatus(const std::vector<std::optional<Bytes>>& tables, long status)
{
    fake::SetSmbiosTables(tables, status);
    return GetHardwareIdentity();
}

// The identity read from the instances given, or from one table.
HardwareIdentity Read(const std::vector<std::optional<Bytes>>& tables)
{
    return ReadWithStatus(tables, kAllTablesRead).identity;
}
HardwareIdentity Read(const Bytes& table) { return Read(std::vector<std::optional<Bytes>>{table}); }

// Checks that every field has its default: nothing was read. Called through TRACED.
void ExpectNothingRead(const HardwareIdentity& id)
{
    EXPECT_STREQ(id.biosVendor, "");
    EXPECT_STREQ(id.biosVersion, "");
    EXPECT_EQ(id.biosReleaseMonth, 0);
    EXPECT_EQ(id.biosReleaseDay, 0);
    EXPECT_EQ(id.biosReleaseYear, 0);
    EXPECT_STREQ(id.manufacturer, "");
    EXPECT_STREQ(id.productName, "");
    EXPECT_STREQ(id.machineType, "0000");
    EXPECT_STREQ(id.version, "");
    EXPECT_STREQ(id.serialNumber, "");
}

// The table Wine 8.0 synthesises for GetSystemFirmwareTable('RSMB') on a machine with no DMI data
// (its 8-byte header dropped): BIOS, System, Enclosure, Baseboard, Processor and end-of-table
// structures, with every string empty.
const uint8_t kWineTable[] = {
    0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x01, 0x1b, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3d, 0x12,
    0x19, 0xc7, 0xc4, 0xc5, 0x40, 0x4a, 0xaa, 0x1f, 0x6d, 0x2a, 0x48, 0xad, 0xfd, 0xa4, 0x02, 0x00, 0x00, 0x00,
    0x00, 0x03, 0x15, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x02, 0x0f, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x02,
    0x00, 0x0a, 0x00, 0x00, 0x00, 0x20, 0x14, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7f, 0x04, 0x05, 0x00, 0x00, 0x00};

class HardwareIdentityTest : public MachineTest
{
};

TEST_F(HardwareIdentityTest, MachineTypeIsCutFromTheProductName)
{
    const struct {
        const char* product;
        const char* machineType;
    } cases[] = {
        {"Server X1 -[1234ABC]-", "1234"},
        {"Server X1", "Serv"},     // no "]-"
        {"Server -[1234", "Serv"}, // "-[" without "]-"
        {"x -[12]-", "12]-"},
        {"x -[1]-", "1]-"},
        {"AB", "AB"},
        {"a]-b-[CDEFG", "CDEF"}, // both present, in either order
        {"", "0000"},            // no product name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("product name \"") + c.product + "\"");
        HardwareIdentity id = Read(Join({Bios("", "", ""), System("Maker", c.product), EndOfTable()}));
        EXPECT_STREQ(id.productName, c.product);
        EXPECT_STREQ(id.machineType, c.machineType);
    }
}

TEST_F(HardwareIdentityTest, ReleaseDateIsReadAsNumbersAtCharactersZeroThreeAndSix)
{
    const struct {
        const char* date;
        int32_t month, day, year;
    } cases[] = {
        {"04/15/2005", 4, 15, 2005},
        {"04/15/05", 4, 15, 5},
        {"4/15/2005", 4, 5, 5},
        {"", 0, 0, 0},    // string number 0
        {"12", 12, 0, 0}, // characters 3 and 6 lie past the end
        {" +7-3/ 1x", 7, -3, 1},
        {"01/01/99999999999", 1, 1, 2147483647}, // too large for 32 bits
        {"01/01/-99999999999", 1, 1, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("release date \"") + c.date + "\"");
        HardwareIdentity id = Read(Join({Bios("Vendor", "V1", c.date), System("Maker", "Box")}));
        EXPECT_EQ(id.biosReleaseMonth, c.month);
        EXPECT_EQ(id.biosReleaseDay, c.day);
        EXPECT_EQ(id.biosReleaseYear, c.year);
        EXPECT_STREQ(id.biosVendor, "Vendor");
        EXPECT_STREQ(id.biosVersion, "V1");
    }
}

TEST_F(HardwareIdentityTest, WithoutSystemInformationTheTextsAreEmptyAndTheMachineType0000)
{
    HardwareIdentity id = Read(Join({Bios("Vendor", "1.02", "06/30/2004"), EndOfTable()}));
    EXPECT_STREQ(id.biosVendor, "Vendor");
    EXPECT_EQ(id.biosReleaseYear, 2004);
    EXPECT_STREQ(id.manufacturer, "");
    EXPECT_STREQ(id.productName, "");
    EXPECT_STREQ(id.machineType, "0000");
    EXPECT_STREQ(id.version, "");
    EXPECT_STREQ(id.serialNumber, "");
}

TEST_F(HardwareIdentityTest, LaterStructuresAndInstancesOverwriteOnlyTheFieldsTheyName)
{
    // Within one table, and across instances in order; an instance whose value cannot be read is
    // skipped.
    HardwareIdentity id = Read({Join({System("First", "Server -[1111]-", "v1", "S1"), System("", "Server -[2222]-")}),
                                std::nullopt, Join({Bios("B", "", ""), System("", "", "", "S3")})});
    EXPECT_STREQ(id.manufacturer, "First");
    EXPECT_STREQ(id.productName, "Server -[2222]-");
    EXPECT_STREQ(id.machineType, "2222");
    EXPECT_STREQ(id.version, "v1");
    EXPECT_STREQ(id.serialNumber, "S3");
    EXPECT_STREQ(id.biosVendor, "B");
}

TEST_F(HardwareIdentityTest, StringNumbersPastTheStringsPresentReadAsEmptyText)
{
    std::vector<std::string> seventeen;
    for (int i = 1; i <= 17; ++i)
        seventeen.push_back("s" + std::to_string(i));
    const struct {
        const char* label;
        Bytes table;
        const char* product;
        const char* machineType;
    } cases[] = {
        {"number past the strings", Structure(1, 0x1b, {{5, 3}}, {"a", "b"}), "", "0000"},
        {"number 16", Structure(1, 0x1b, {{5, 16}}, seventeen), "s16", "s16"},
        {"number 17", Structure(1, 0x1b, {{5, 17}}, seventeen), "", "0000"},
        {"number 255", Structure(1, 0x1b, {{5, 255}}, seventeen), "", "0000"},
        {"empty string set", Structure(1, 0x1b, {{5, 1}}, {}), "", "0000"},
        // The slots are cleared for every structure: the second one's string 3 is not the first one's.
        {"slots of an earlier structure",
         Join({Structure(1, 0x1b, {{5, 3}}, {"a", "b", "Server -[1234]-"}), Structure(1, 0x1b, {{5, 3}}, {"c"})}), "",
         "0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        HardwareIdentity id = Read(c.table);
        EXPECT_STREQ(id.productName, c.product);
        EXPECT_STREQ(id.machineType, c.machineType);
    }
}

TEST_F(HardwareIdentityTest, OtherStructuresAreSkippedWithTheirStrings)
{
    // Strings of skipped structures that would look like identity strings, an empty string set, a
    // structure with a formatted area of its own length, and end-of-table structures that end nothing.
    HardwareIdentity id = Read(Join({Structure(2, 8, {{4, 1}, {5, 2}}, {"Board maker", "Board -[9999]-"}),
                                     Structure(3, 0x15, {{4, 1}}, {}), Structure(0xC8, 40, {{4, 1}}, {"OEM"}),
                                     EndOfTable(), System("Maker", "Tower -[5678]-", "", "SN"), EndOfTable()}));
    EXPECT_STREQ(id.manufacturer, "Maker");
    EXPECT_STREQ(id.productName, "Tower -[5678]-");
    EXPECT_STREQ(id.machineType, "5678");
    EXPECT_STREQ(id.serialNumber, "SN");
    EXPECT_STREQ(id.biosVendor, "");
}

TEST_F(HardwareIdentityTest, LongStringsAreCutToTheirFields)
{
    std::string seventy(70, 'L');
    std::string twenty = "V1234567890123456789";
    HardwareIdentity id =
        Read(Join({Bios(seventy, twenty, "01/02/2003"), System(seventy, "Q" + seventy, twenty, seventy)}));
    EXPECT_EQ(id.biosVendor, seventy.substr(0, 63));
    EXPECT_EQ(id.biosVersion, twenty.substr(0, 15));
    EXPECT_EQ(id.biosReleaseYear, 2003);
    EXPECT_EQ(id.manufacturer, seventy.substr(0, 63));
    EXPECT_EQ(id.productName, ("Q" + seventy).substr(0, 63));
    EXPECT_STREQ(id.machineType, "QLLL");
    EXPECT_EQ(id.version, twenty.substr(0, 15));
    EXPECT_EQ(id.serialNumber, seventy.substr(0, 63));
}

TEST_F(HardwareIdentityTest, ATableCutAnywhereEndsTheWalkWithoutReadingPastIt)
{
    // The fake machine stops the test run on any element read outside the table.
    Bytes bios = Bios("Vendor", "V1", "04/15/2005");
    Bytes table = Join({bios, System("Maker", "Server -[1234]-")});
    for (size_t size = 0; size < table.size(); ++size) {
        SCOPED_TRACE("cut after " + std::to_string(size) + " bytes");
        HardwareIdentity id = Read(Bytes(table.begin(), table.begin() + static_cast<long>(size)));
        // A structure cut short gives nothing; one that ended before the cut is kept.
        EXPECT_STREQ(id.biosVendor, size >= bios.size() ? "Vendor" : "");
        EXPECT_EQ(id.biosReleaseYear, size >= bios.size() ? 2005 : 0);
        EXPECT_STREQ(id.manufacturer, "");
        EXPECT_STREQ(id.machineType, "0000");
    }
}

TEST_F(HardwareIdentityTest, WinesSynthesisedTableIsWalkedInStep)
{
    Bytes wine(kWineTable, kWineTable + sizeof kWineTable);
    HardwareIdentity empty = Read(wine);
    TRACED(ExpectNothingRead(empty));

    // A structure after its end-of-table structure is found only when every real structure before
    // it was passed over at its true length.
    HardwareIdentity more = Read(Join({wine, System("Maker", "Server -[1234]-")}));
    EXPECT_STREQ(more.manufacturer, "Maker");
    EXPECT_STREQ(more.machineType, "1234");
}

TEST_F(HardwareIdentityTest, NothingReadLeavesTheDefaultsAndReturnsTheStatus)
{
    const struct {
        const char* label;
        std::vector<std::optional<Bytes>> tables;
        long status;
    } cases[] = {
        {"no instance", {}, kAllTablesRead},
        {"no readable value", {std::nullopt}, kAllTablesRead},
        {"empty table", {Bytes{}}, kAllTablesRead},
        {"WMI not reached", {System("Maker", "Server -[1234]-")}, kInvalidNamespace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        HardwareIdentityRead read = ReadWithStatus(c.tables, c.status);
        EXPECT_EQ(read.status, c.status);
        TRACED(ExpectNothingRead(read.identity));
    }
}

} // namespace
