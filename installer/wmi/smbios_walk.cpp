// One raw SMBIOS table: structures in a row, each a formatted area and a string set, read by index.
#include <limits.h>
#include <string.h>

#include "common/text.h"
#include "installer/wmi/smbios_identity.h"

namespace
{

enum { kBiosInformation = 0, kSystemInformation = 1, kSlotCount = 16, kSlotWidth = 64 };

// A string number of 0 in a formatted area names no string.
enum : uint8_t { kNoString = 0 };

// What both functions of a byte source return on success (S_OK).
enum : long { kByteSourceOk = 0 };

// The strings of the current structure: string number n sits in slot n - 1, up to 63 characters.
struct StringSlots {
    char slot[kSlotCount][kSlotWidth];
};

struct Table {
    const OsByteSource* source;
    long upperBound;
};

} // namespace

// The byte at position + offset; false past the table's end or when unreadable.
[[nodiscard]] static bool ReadAt(const Table* table, long position, long offset, uint8_t* value)
{
    if (position < 0 || position > table->upperBound || offset > table->upperBound - position) return false;
    return table->source->getElement(table->source->context, position + offset, value) == kByteSourceOk;
}

// The string set at start, through its two ending zeros, into slots (when given; zeroed first),
// dropping characters past 63 and strings past 16. False when the table ends first, else *next is
// just after it.
[[nodiscard]] static bool ReadStringSet(const Table* table, long start, StringSlots* slots, long* next)
{
    if (slots != nullptr) memset(slots, 0, sizeof *slots);
    int slot = 0;
    int column = 0;
    int zeros = 0;
    for (long index = start;; ++index) {
        uint8_t byte = 0;
        if (!ReadAt(table, index, 0, &byte)) return false;
        if (byte != 0) {
            if (slots != nullptr && slot < kSlotCount && column < kSlotWidth - 1)
                slots->slot[slot][column] = static_cast<char>(byte);
            if (column < kSlotWidth - 1) ++column;
            zeros = 0;
        } else if (++zeros == 2) {
            *next = index + 1;
            return true;
        } else {
            if (slot < kSlotCount) ++slot;
            column = 0;
        }
        if (index == table->upperBound) return false;
    }
}

// The text of string number n (1 to 16); any other number reads as empty text.
[[nodiscard]] static const char* Slot(const StringSlots* slots, uint8_t number)
{
    if (number < 1 || number > kSlotCount) return "";
    return slots->slot[number - 1];
}

[[nodiscard]] static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number at position, as atoi reads it (blanks, a sign, digits); 0 when none or past the end,
// held at the 32-bit limits.
static int32_t ReadNumberAt(const char* text, size_t position)
{
    if (position > strlen(text)) return 0;
    const char* c = text + position;
    while (IsBlank(*c))
        ++c;
    bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    int64_t value = 0;
    for (; *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + (*c - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) return static_cast<int32_t>(-value);
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Up to 4 characters, from after the first "-[" when the name holds "]-" and "-[", else from its start.
static void CutMachineType(const char* productName, char machineType[5])
{
    const char* source = productName;
    const char* open = strstr(productName, "-[");
    if (strstr(productName, "]-") != nullptr && open != nullptr) source = open + 2;
    size_t i = 0;
    for (; i < 4 && source[i] != 0; ++i)
        machineType[i] = source[i];
    for (; i < 5; ++i)
        machineType[i] = 0;
}

// BIOS Information: string numbers of Vendor (offset 4), BIOS Version (5), Release Date (8).
[[nodiscard]] static bool WalkBiosInformation(const Table* table, long position, uint8_t length,
                                              HardwareIdentity* identity, long* next)
{
    uint8_t vendor = 0, version = 0, date = 0;
    if (!ReadAt(table, position, 4, &vendor) || !ReadAt(table, position, 5, &version) ||
        !ReadAt(table, position, 8, &date))
        return false;
    StringSlots slots;
    if (length > table->upperBound - position || !ReadStringSet(table, position + length, &slots, next)) return false;
    if (vendor != kNoString) CopyTextCut(identity->biosVendor, sizeof identity->biosVendor, Slot(&slots, vendor));
    if (version != kNoString) CopyTextCut(identity->biosVersion, sizeof identity->biosVersion, Slot(&slots, version));
    const char* releaseDate = Slot(&slots, date);
    if (date != kNoString && releaseDate[0] != 0) {
        identity->biosReleaseMonth = ReadNumberAt(releaseDate, 0);
        identity->biosReleaseDay = ReadNumberAt(releaseDate, 3);
        identity->biosReleaseYear = ReadNumberAt(releaseDate, 6);
    }
    return true;
}

// System Information: string numbers of Manufacturer (offset 4), Product Name (5), Version (6), Serial (7).
[[nodiscard]] static bool WalkSystemInformation(const Table* table, long position, uint8_t length,
                                                HardwareIdentity* identity, long* next)
{
    uint8_t manufacturer = 0, product = 0, version = 0, serial = 0;
    if (!ReadAt(table, position, 4, &manufacturer) || !ReadAt(table, position, 5, &product) ||
        !ReadAt(table, position, 6, &version) || !ReadAt(table, position, 7, &serial))
        return false;
    StringSlots slots;
    if (length > table->upperBound - position || !ReadStringSet(table, position + length, &slots, next)) return false;
    if (manufacturer != kNoString)
        CopyTextCut(identity->manufacturer, sizeof identity->manufacturer, Slot(&slots, manufacturer));
    if (product != kNoString) {
        CopyTextCut(identity->productName, sizeof identity->productName, Slot(&slots, product));
        CutMachineType(identity->productName, identity->machineType);
    }
    if (version != kNoString) CopyTextCut(identity->version, sizeof identity->version, Slot(&slots, version));
    if (serial != kNoString) CopyTextCut(identity->serialNumber, sizeof identity->serialNumber, Slot(&slots, serial));
    return true;
}

// Any other structure, type 127 too, is passed over: the array's size, not that type, ends the table.
[[nodiscard]] static bool SkipStructure(const Table* table, long position, uint8_t length, long* next)
{
    if (length > table->upperBound - position) return false;
    return ReadStringSet(table, position + length, nullptr, next);
}

void WalkSmbiosTable(const OsByteSource* source, HardwareIdentity* identity)
{
    Table table{source, -1};
    if (source->getUpperBound(source->context, &table.upperBound) != kByteSourceOk) return;
    long position = 0;
    while (position <= table.upperBound) {
        uint8_t type = 0, length = 0;
        if (!ReadAt(&table, position, 0, &type) || !ReadAt(&table, position, 1, &length)) return;
        long next = 0;
        bool whole;
        if (type == kBiosInformation)
            whole = WalkBiosInformation(&table, position, length, identity, &next);
        else if (type == kSystemInformation)
            whole = WalkSystemInformation(&table, position, length, identity, &next);
        else
            whole = SkipStructure(&table, position, length, &next);
        if (!whole) return;
        position = next;
    }
}
