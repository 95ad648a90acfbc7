// The fake machine itself, where the other tests trust it to be Windows: which registry keys the
// two views share, a failure injected under a name that would inject nothing, and a message box no
// one can see.
#include <string>

#include "platform/scoped_handle.h"
#include "tests/unit/machine_test.h"

namespace
{

// The text of value "Where" of a key opened from HKEY_LOCAL_MACHINE with the given access, or
// "<missing>" when the key does not open.
std::string Where(const char* path, OsDword access)
{
    OsKey opened = nullptr;
    if (OsRegOpenKeyEx(OS_HKEY_LOCAL_MACHINE, path, 0, access, &opened) != OS_ERROR_SUCCESS) return "<missing>";
    ScopedRegistryKey key(opened);
    char text[64] = "";
    OsDword size = sizeof text - 1;
    long result = OsRegQueryValueEx(key.Get(), "Where", nullptr, reinterpret_cast<uint8_t*>(text), &size);
    return result == OS_ERROR_SUCCESS ? text : "<no value>";
}

using FakeMachineTest = MachineTest;

TEST_F(FakeMachineTest, OnlySoftwareDiffersBetweenTheRegistryViews)
{
    fake::SetString("SOFTWARE\\Zentrik\\Korvane", "Where", "software 32", fake::View32);
    fake::SetString("SOFTWARE\\Zentrik\\Korvane", "Where", "software 64", fake::View64);
    // Written through one view and then the other: one key, so the second write is what both see.
    fake::SetString("SYSTEM\\CurrentControlSet\\Services\\QRBIPC", "Where", "first", fake::View32);
    fake::SetString("SYSTEM\\CurrentControlSet\\Services\\QRBIPC", "Where", "second", fake::View64);

    const OsDword read32 = OS_KEY_READ, read64 = OS_KEY_READ | OS_KEY_WOW64_64KEY;
    const struct {
        const char* path;
        OsDword access;
        const char* where;
    } cases[] = {
        {"SOFTWARE\\Zentrik\\Korvane", read32, "software 32"},
        {"SOFTWARE\\Zentrik\\Korvane", read64, "software 64"},
        {"SOFTWARE\\Zentrik\\Korvane", OS_KEY_READ | OS_KEY_WOW64_32KEY, "software 32"},
        {"software\\zentrik\\korvane", read32, "software 32"},
        {"SOFTWARE\\Wow6432Node\\Zentrik\\Korvane", read64, "software 32"}, // where 64-bit programs see it
        {"SYSTEM\\CurrentControlSet\\Services\\QRBIPC", read32, "second"},
        {"SYSTEM\\CurrentControlSet\\Services\\QRBIPC", read64, "second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.access == read64 ? " (64-bit view)" : ""));
        EXPECT_EQ(Where(c.path, c.access), c.where);
    }
    EXPECT_EQ(fake::OpenKeyCount(), 0);
}

TEST_F(FakeMachineTest, LocalMachineHoldsOnlyItsHives)
{
    // Windows refuses such a key, so a test that states one describes no Windows machine.
    EXPECT_DEATH(fake::SetString("{5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8}", "LocalPackage", "x"),
                 "only the hives are there");
    OsKey key = nullptr;
    EXPECT_EQ(OsRegOpenKeyEx(OS_HKEY_LOCAL_MACHINE, "{5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8}", 0, OS_KEY_READ, &key),
              OS_ERROR_FILE_NOT_FOUND);
}

TEST_F(FakeMachineTest, FailingACallTheFakeDoesNotKnowStopsTheRun)
{
    // Misspelt, the Win32 name instead of the seam's, wrong case, and a seam call the fake never fails.
    for (const char* name : {"OsRegOpenKey", "RegOpenKeyExA", "osregopenkeyex", "OsSleep"}) {
        SCOPED_TRACE(name);
        EXPECT_DEATH(fake::Fail(name, OS_ERROR_ACCESS_DENIED), std::string("\"") + name + "\" is not a seam call");
    }

    fake::AddKey("SOFTWARE\\Zentrik");
    fake::Fail("OsRegOpenKeyEx", OS_ERROR_ACCESS_DENIED);
    OsKey key = nullptr;
    EXPECT_EQ(OsRegOpenKeyEx(OS_HKEY_LOCAL_MACHINE, "SOFTWARE\\Zentrik", 0, OS_KEY_READ, &key), OS_ERROR_ACCESS_DENIED);
}

// On Windows such a box never closes; a test that shows one must not pass, nor hang.
TEST_F(FakeMachineTest, AMessageBoxWhereNoOneCanSeeItStopsTheRun)
{
    EXPECT_NE(OsCanShowDialog(), 0);
    fake::SetDialogsVisible(false);
    EXPECT_EQ(OsCanShowDialog(), 0);
    EXPECT_DEATH((void)OsMessageBox(nullptr, "text", "Caption", OS_MB_OK), "where no one can see it");
}

} // namespace
