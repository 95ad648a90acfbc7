// Reading one registry value as text, or telling whether it is there: every value type, values that
// do not fit, missing keys and values, and the key closed on every path.
#include <string.h>

#include <string>
#include <vector>

#include "installer/registry_reader.h"
#include "tests/unit/machine_test.h"

namespace
{

// The key is read in the default view. Only Only64 is set in the 64-bit view.
const char kKey[] = "SOFTWARE\\Zentrik\\Korvane\\CurrentVersion";
const char kUntouched[] = "old"; // fits the smallest destination below

// Each character becomes one byte and no NUL is added, so values set this way carry exactly these
// bytes.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class RegistryReaderTest : public MachineTest
{
  protected:
    // The values cover each registry type, an empty value, and lengths just inside and just
    // outside what the reader accepts.
    void SetUp() override
    {
        MachineTest::SetUp();
        fake::SetString(kKey, "Root", "C:\\Program Files\\Korvane");
        fake::SetString(kKey, "Version", "4.22");
        fake::SetString(kKey, "Empty", "");
        fake::SetDword(kKey, "Server", 1);
        fake::SetDword(kKey, "Zero", 0);
        fake::SetValue(kKey, "NoData", OS_REG_SZ, {});
        fake::SetValue(kKey, "Raw", OS_REG_BINARY, Bytes("ABC"));
        // The explicit length of 15 keeps the embedded NULs, which a plain C string would end at.
        fake::SetValue(kKey, "Multi", OS_REG_MULTI_SZ, Bytes(std::string("first\0second\0\0", 15)));
        fake::SetString(kKey, "Long", std::string(300, 'x'));
        fake::SetString(kKey, "Longest", std::string(1022, 'x')); // 1023 bytes with its NUL
        fake::SetString(kKey, "TooLong", std::string(1100, 'x'));
        fake::SetValue(kKey, "FullRaw", OS_REG_BINARY, Bytes(std::string(1024, 'x'))); // no room for a NUL
        fake::SetString(kKey, "Only64", "elsewhere", fake::View64);
    }
};

TEST_F(RegistryReaderTest, ValuesOfEveryTypeAreReadAsTextOrLeaveTheDestinationUntouched)
{
    struct Case {
        const char* label;
        const char* subKey;
        const char* value;
        size_t destinationSize;
        int result;
        std::string text; // the destination afterwards
    };
    // "4.22" needs 5 bytes with its NUL. A destination of 5 takes it, while 4 gives
    // OS_ERROR_MORE_DATA and leaves "old" in place. A DWORD of 1 reads as the text "\x01", and a
    // DWORD of 0 as "".
    const Case cases[] = {
        {"string", kKey, "Root", 1200, 0, "C:\\Program Files\\Korvane"},
        {"value name in other letter case", kKey, "VERSION", 1200, 0, "4.22"},
        {"empty string", kKey, "Empty", 1200, 0, ""},
        {"string value with no bytes at all", kKey, "NoData", 1200, 0, ""},
        {"DWORD, its bytes up to the first NUL", kKey, "Server", 1200, 0, "\x01"},
        {"DWORD 0", kKey, "Zero", 1200, 0, ""},
        {"raw bytes without a NUL are ended", kKey, "Raw", 1200, 0, "ABC"},
        {"multi-string, its first string", kKey, "Multi", 1200, 0, "first"},
        {"1023 bytes fill the read buffer", kKey, "Longest", 1200, 0, std::string(1022, 'x')},
        {"destination just large enough", kKey, "Version", 5, 0, "4.22"},
        {"destination one byte short", kKey, "Version", 4, OS_ERROR_MORE_DATA, kUntouched},
        {"300 characters into 260 bytes", kKey, "Long", 260, OS_ERROR_MORE_DATA, kUntouched},
        {"longer than the read buffer", kKey, "TooLong", 2000, OS_ERROR_MORE_DATA, kUntouched},
        {"1024 bytes without a NUL", kKey, "FullRaw", 2000, OS_ERROR_MORE_DATA, kUntouched},
        {"missing value", kKey, "Agent", 1200, OS_ERROR_FILE_NOT_FOUND, kUntouched},
        {"missing key", "SOFTWARE\\Lumeris\\Korvane\\CurrentVersion", "Server", 1200, OS_ERROR_FILE_NOT_FOUND,
         kUntouched},
        {"value only in the 64-bit view", kKey, "Only64", 1200, OS_ERROR_FILE_NOT_FOUND, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The buffer has 8 extra bytes of '#' past the size given to the reader, and starts with
        // "old". A failed read can then be seen to leave "old", and any write past the size shows
        // in the guard bytes.
        std::vector<char> destination(c.destinationSize + 8, '#');
        memcpy(destination.data(), kUntouched, sizeof kUntouched);
        EXPECT_EQ(ReadRegistryString(OS_HKEY_LOCAL_MACHINE, c.subKey, c.value, destination.data(), c.destinationSize),
                  c.result);
        EXPECT_EQ(std::string(destination.data()), c.text);
        // Nothing written past the size the caller gave.
        EXPECT_EQ(std::string(destination.end() - 8, destination.end()), "########");
        // A value too long to read is there all the same.
        EXPECT_EQ(IsRegistryValuePresent(OS_HKEY_LOCAL_MACHINE, c.subKey, c.value),
                  c.result != OS_ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(fake::OpenKeyCount(), 0);
    }
    // Asked for the native view, the reader finds the value that the default view missed.
    EXPECT_TRUE(IsRegistryValuePresent(OS_HKEY_LOCAL_MACHINE, kKey, "Only64", kNativeView));
}

TEST_F(RegistryReaderTest, TheRegistrysOwnErrorIsReturnedAndTheKeyClosed)
{
    struct Case {
        const char* label;
        const char* call;
        int skip;
    };
    const Case cases[] = {
        {"key cannot be opened", "OsRegOpenKeyEx", 0},
        {"size query fails", "OsRegQueryValueEx", 0},
        {"read fails", "OsRegQueryValueEx", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A skip of 0 fails the first call of that name. A skip of 1 lets the size query through
        // and fails the read that follows.
        fake::Fail(c.call, OS_ERROR_ACCESS_DENIED, c.skip);
        char destination[64] = "old";
        EXPECT_EQ(ReadRegistryString(OS_HKEY_LOCAL_MACHINE, kKey, "Root", destination, sizeof destination),
                  OS_ERROR_ACCESS_DENIED);
        // On every failure the destination keeps its old text, and the registry's own error code
        // is returned.
        EXPECT_STREQ(destination, kUntouched);
        EXPECT_EQ(fake::OpenKeyCount(), 0);
    }
}

// When the size query reports more data, the value exists. Any other failure, including one in
// opening the key, counts as absent, and the key is closed either way.
TEST_F(RegistryReaderTest, ASizeQueryThatSaysMoreDataIsAPresentValueAndAnyOtherFailureAnAbsentOne)
{
    const struct {
        const char* call;
        long error;
        bool present;
    } cases[] = {
        {"OsRegQueryValueEx", OS_ERROR_MORE_DATA, true},
        {"OsRegQueryValueEx", OS_ERROR_ACCESS_DENIED, false},
        {"OsRegOpenKeyEx", OS_ERROR_ACCESS_DENIED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.error));
        fake::Fail(c.call, c.error);
        EXPECT_EQ(IsRegistryValuePresent(OS_HKEY_LOCAL_MACHINE, kKey, "Root"), c.present);
        EXPECT_EQ(fake::OpenKeyCount(), 0);
    }
}

} // namespace
