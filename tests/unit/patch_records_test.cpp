// The list of installed qxFixes read from the product's Patches node and the Windows Installer's
// records.
#include <limits.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "common/output.h"
#include "maintenance/patch_records.h"
#include "tests/unit/machine_test.h"
#include "tests/unit/qxfix_machine.h"

namespace
{

using namespace qxfix;

// The fixture's Output writes its debug lines here, so Debug() reads back what BuildPatchList
// logged.
const char kDebugLog[] = "C:\\debug.log";

// The key of one qxFix under the product's Patches node.
std::string NodeKey(const std::string& name) { return std::string(kNode) + "\\" + name; }

// The uninstall command a record should carry; an empty patch leaves two blanks after /uninstall
// (see the pf5 record).
std::string Command(const std::string& product, const std::string& patch)
{
    return "msiexec.exe /package " + product + " /uninstall " + patch + " /passive /norestart";
}

class PatchRecordsTest : public MachineTest
{
  protected:
    // The fake is reset before the list is initialised; the same list_ is reused by every Build in
    // a test, and TearDown frees it once.
    void SetUp() override
    {
        MachineTest::SetUp();
        output_.SetLogPath(kDebugLog);
        output_.SetDebugLog(true);
        InitPatchList(&list_);
    }
    void TearDown() override { FreePatchList(&list_); }
    // Returns the number of records built, or kPatchListNotRead when the build gives up.
    int Build() { return BuildPatchList(output_, &list_); }
    const PatchRecord& At(int i) const { return list_.records[i]; }
    Output output_{"velbrin", "velbrin.log"};
    static std::vector<std::string> Debug() { return LogMessages(kDebugLog); }
    // Checks the record's fields, as many as given, in the order of the names below; called through
    // TRACED.
    static void ExpectRecord(const PatchRecord& record, const std::vector<std::string>& fields)
    {
        // The order of actual must match the order of names. EXPECT_EQ compares each const char*
        // with a std::string by content, and a shorter fields vector checks only a prefix.
        const char* actual[] = {record.name,        record.packageCode, record.description,    record.uninstallCommand,
                                record.installDate, record.group,       record.baseProductCode};
        const char* names[] = {"name",        "packageCode", "description",    "uninstallCommand",
                               "installDate", "group",       "baseProductCode"};
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(actual[i], fields[i]) << names[i];
    }
    PatchList list_;
};

TEST_F(PatchRecordsTest, TwoQxFixesAreCompletedFromTheirInstallerRecordsReadOnlyAndInTheRightViews)
{
    AddTwoQxFixes();
    // Keys that may only be read: an account with read access still gets the whole list.
    fake::MakeKeyReadOnly(kNode);
    fake::MakeKeyReadOnly(NodeKey("kvn4.22.00pf3"));
    fake::MakeKeyReadOnly(kUserData, fake::View64);
    fake::MakeKeyReadOnly(InstallerPatchKey(kSystemAccount, kProductAPacked, kPatch2Packed), fake::View64);

    ASSERT_EQ(Build(), 2);
    ASSERT_EQ(list_.count, 2);
    TRACED(ExpectRecord(At(0), {"kvn4.22.00pf2", kPatch1, "Agent fix for the IPC service", Command(kProductA, kPatch1),
                                "20060129", "Critical", kProductA}));
    TRACED(ExpectRecord(At(1), {"kvn4.22.00pf3", kPatch2, "Server fix for the scheduler", Command(kProductA, kPatch2),
                                "20060214", "Security", kProductA}));

    // The system account's Patches key is walked and its two patches matched.
    const std::string systemPatches =
        std::string(kUserData) + "\\" + kSystemAccount + "\\Products\\" + kProductAPacked + "\\Patches";
    // The user account has no such key; the failed open is logged but does not stop the build,
    // which still returns 2.
    const std::string userPatches =
        std::string(kUserData) + "\\" + kUserAccount + "\\Products\\" + kProductAPacked + "\\Patches";
    const std::vector<std::string> expected = {
        "qxFix has been set to kvn4.22.00pf2",
        "Description has been set to Agent fix for the IPC service for qxFix kvn4.22.00pf2",
        "Group has been set to Critical for qxFix kvn4.22.00pf2",
        std::string("BaseProductCode has been set to ") + kProductA + " for qxFix kvn4.22.00pf2",
        "qxFix has been set to kvn4.22.00pf3",
        "Description has been set to Server fix for the scheduler for qxFix kvn4.22.00pf3",
        "Group has been set to Security for qxFix kvn4.22.00pf3",
        std::string("BaseProductCode has been set to ") + kProductA + " for qxFix kvn4.22.00pf3",
        "caPatchKeyName for MsiGetPatchInfo is " + systemPatches,
        "caDisplayNameKey for MsiGetPatchInfo is " + systemPatches + "\\" + kPatch1Packed,
        "caDisplayNameKey for MsiGetPatchInfo is " + systemPatches + "\\" + kPatch2Packed,
        "caPatchKeyName for MsiGetPatchInfo is " + userPatches,
        "GetMsiPatchInfo failed to open a handle to the registry key " + userPatches,
    };
    // The product node is read first, then the Windows Installer records, one account after the
    // other.
    EXPECT_EQ(Debug(), expected);
    // Every key the build opened has been closed again, including on the paths that fail.
    EXPECT_EQ(fake::OpenKeyCount(), 0);
    EXPECT_EQ(fake::Stdout(), "");
}

TEST_F(PatchRecordsTest, ProductNodeStatesGiveTheirCountAndMessages)
{
    const std::string key = NodeKey("kvn4.22.00pf2");
    // The machines of the cases.
    auto nothing = [] {};
    auto emptyNode = [] { fake::AddKey(kNode); };
    auto withoutGroup = [&] {
        fake::SetString(key, "Description", "d");
        fake::SetString(key, "BaseProductCode", kProductA);
    };
    auto otherLetterCases = [&] {
        // Value names are matched regardless of letter case, and values the list has no field for,
        // such as Publisher, are ignored.
        fake::SetString(key, "DESCRIPTION", "d");
        fake::SetString(key, "group", "g");
        fake::SetString(key, "baseproductcode", kProductA);
        fake::SetString(key, "Publisher", "ignored");
    };
    // A whole qxFix, and a registry call that fails after skip calls of it succeed.
    auto failing = [](const char* call, int skip) {
        return [=] {
            AddQxFix("kvn4.22.00pf2", "d", "g", kProductA);
            fake::Fail(call, OS_ERROR_ACCESS_DENIED, skip);
        };
    };
    // For a failing read, the expected fields are those the failed build leaves in the list, while
    // the count is kPatchListNotRead.
    const struct {
        const char* label;
        std::function<void()> machine;
        int count;
        const char* description;
        const char* group;
        std::string message; // a debug line the build writes ("" for none at all)
    } cases[] = {
        {"missing node", nothing, kPatchListNotRead, "", "",
         "Failed to open a handle to the registry key SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\"},
        {"empty node", emptyNode, 0, "", "", ""},
        {"missing Group", withoutGroup, 1, "d", "", "Description has been set to d for qxFix kvn4.22.00pf2"},
        {"value names in other letter cases", otherLetterCases, 1, "d", "g",
         "Group has been set to g for qxFix kvn4.22.00pf2"},
        {"Description whose size cannot be learned", failing("OsRegQueryValueEx", 0), kPatchListNotRead, "", "g",
         "GetPatchInfo failed to open Description registry value for kvn4.22.00pf2 key"},
        {"Description that cannot be read", failing("OsRegQueryValueEx", 1), kPatchListNotRead, "", "g",
         "GetPatchInfo failed to retrieve Description registry value for kvn4.22.00pf2 key"},
        {"qxFix key that cannot be opened", failing("OsRegOpenKeyEx", 1), kPatchListNotRead, "", "",
         "Failed to open a handle to the registry key SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        c.machine();
        EXPECT_EQ(Build(), c.count);
        // A key that could not be opened adds no record.
        PatchRecord none;
        // A zeroed record has null fields; EXPECT_STREQ treats a null pointer and "" as unequal,
        // which is how "no record" checks against the expected "".
        memset(&none, 0, sizeof none);
        const PatchRecord& first = list_.count > 0 ? At(0) : none;
        EXPECT_STREQ(first.description, c.description);
        EXPECT_STREQ(first.group, c.group);
        if (c.message.empty())
            EXPECT_EQ(Debug(), std::vector<std::string>{});
        else
            EXPECT_TRUE(Holds(Debug(), c.message)) << c.message;
        // Even a build that gives up closes every key it opened.
        EXPECT_EQ(fake::OpenKeyCount(), 0);
    }
}

TEST_F(PatchRecordsTest, EachRecordIsMatchedUnderItsOwnProductByItsNameInTheDisplayName)
{
    AddQxFix("kvn4.22.00pf2", "a", "", kProductA);
    AddQxFix("kvn4.22.00pf9", "b", "", kProductB);
    // With no matching patch, the record keeps an empty package code and install date, and its
    // command has an empty patch.
    AddQxFix("kvn4.22.00pf5", "c", "", kProductA); // no display name holds it
    AddInstallerPatch(kSystemAccount, kProductAPacked, kPatch1Packed, "QX Critical Fix kvn4.22.00pf2", "20060129");
    AddInstallerPatch(kSystemAccount, kProductBPacked, kPatch3Packed, "QX Critical Fix kvn4.22.00pf9", "20060301");
    // A patch of product B that names the first qxFix: it is not that qxFix's patch.
    AddInstallerPatch(kSystemAccount, kProductBPacked, kPatch2Packed, "kvn4.22.00pf2 rebuilt for B", "20060401");

    ASSERT_EQ(Build(), 3);
    TRACED(ExpectRecord(At(0), {"kvn4.22.00pf2", kPatch1, "a", Command(kProductA, kPatch1), "20060129"}));
    TRACED(ExpectRecord(At(1), {"kvn4.22.00pf9", kPatch3, "b", Command(kProductB, kPatch3), "20060301"}));
    TRACED(ExpectRecord(At(2), {"kvn4.22.00pf5", "", "c", Command(kProductA, ""), ""}));
    EXPECT_STREQ(At(2).uninstallCommand,
                 "msiexec.exe /package {12345678-ABCD-EF01-2345-6789ABCDEF01} /uninstall  /passive /norestart");
    EXPECT_EQ(fake::OpenKeyCount(), 0);
}

TEST_F(PatchRecordsTest, NameMatchIsCaseSensitiveAndTheLastMatchInWalkOrderStands)
{
    AddQxFix("kvn4.22.00pf2", "a", "", kProductA);
    // The name may stand anywhere in the display name.
    AddInstallerPatch(kSystemAccount, kProductAPacked, kPatch1Packed, "kvn4.22.00pf2 first", "20060101");
    // It does not match: the comparison is case-sensitive.
    AddInstallerPatch(kSystemAccount, kProductAPacked, kPatch2Packed, "KVN4.22.00PF2 other case", "20060202");
    // The user account is walked after the system account, so this later match replaces the first.
    AddInstallerPatch(kUserAccount, kProductAPacked, kPatch3Packed, "rollup with kvn4.22.00pf2", "20060303");
    ASSERT_EQ(Build(), 1);
    EXPECT_STREQ(At(0).packageCode, kPatch3);
    EXPECT_STREQ(At(0).installDate, "20060303");
}

TEST_F(PatchRecordsTest, OversizedKeysAndValuesAreCutOrLeftOutNeverWrittenPastAField)
{
    // Names too long for a record are left out; values too long are cut or left empty.
    AddQxFix("kvn4.22.00pf2-extended", "d", "g", kProductA);
    // Longer than 255, so the key is left out, with a message that does not repeat the name.
    AddQxFix(std::string(300, 'k'), "d", "g", kProductA);
    // kProductA (38 characters) plus 22 zeros gives 60, which is no longer a braced GUID, so
    // baseProductCode is left empty.
    const std::string longCode = std::string(kProductA) + std::string(22, '0');
    // A 300-character Description and a 400-character Group are each cut to 255.
    AddQxFix("kvn4.22.00pf2", std::string(300, 'D'), std::string(400, 'G'), longCode);
    const std::string pf3 = NodeKey("kvn4.22.00pf3");
    fake::SetValue(pf3, "Description", OS_REG_BINARY, {'a', 'b', 'c'}); // no NUL of its own
    // A DWORD value is still read as text, giving the expected "CBA".
    fake::SetDword(pf3, "Group", 0x00414243);
    fake::SetString(pf3, "BaseProductCode", kProductA);
    // "2006012900" is 10 characters, over 8, so the install date is left empty while the package
    // code is still set.
    AddInstallerPatch(kSystemAccount, kProductAPacked, kPatch1Packed, "kvn4.22.00pf3", "2006012900");

    ASSERT_EQ(Build(), 2);
    EXPECT_STREQ(At(0).name, "kvn4.22.00pf2");
    EXPECT_EQ(At(0).description, std::string(255, 'D'));
    EXPECT_EQ(At(0).group, std::string(255, 'G'));
    EXPECT_STREQ(At(0).baseProductCode, "");
    EXPECT_STREQ(At(1).description, "abc");
    EXPECT_STREQ(At(1).group, "CBA");
    EXPECT_STREQ(At(1).packageCode, kPatch1);
    EXPECT_STREQ(At(1).installDate, "");
    for (const char* line : {
             "qxFix key kvn4.22.00pf2-extended is left out of the list: its name is longer than 14 characters",
             "A qxFix key whose name is longer than 255 characters is left out of the list",
         })
        EXPECT_TRUE(Holds(Debug(), line)) << line;
    EXPECT_TRUE(
        Holds(Debug(), "BaseProductCode of qxFix kvn4.22.00pf2 is not a braced GUID and is left empty: " + longCode));
    EXPECT_TRUE(
        Holds(Debug(), "Installed value of " + InstallerPatchKey(kSystemAccount, kProductAPacked, kPatch1Packed) +
                           " key is longer than 8 characters: the install date of qxFix kvn4.22.00pf3 is left empty"));
}

TEST_F(PatchRecordsTest, RebuildingTheListLeavesNothingOfAnEarlierBuildInARecord)
{
    // Twenty-one fills the list's storage beyond its first growth points, so the rebuild reuses
    // grown storage.
    AddManyQxFixes(21);
    ASSERT_EQ(Build(), 21);
    // The qxFixes are gone but one, which has no Group and no Windows Installer record.
    fake::Reset();
    fake::SetString(NodeKey(ManyName(5)), "Description", "d");
    fake::SetString(NodeKey(ManyName(5)), "BaseProductCode", kProductA);
    ASSERT_EQ(Build(), 1);
    EXPECT_EQ(list_.count, 1);
    // No package code, date or group may remain from the earlier record at index 0.
    TRACED(ExpectRecord(At(0), {ManyName(5), "", "d", Command(kProductA, ""), "", "", kProductA}));
}

TEST_F(PatchRecordsTest, EveryQxFixIsListedAndCompletedHoweverManyThereAre)
{
    // Counts on either side of the points where the list's storage grows.
    for (int count : {1, 8, 9, 21, 100}) {
        SCOPED_TRACE(std::to_string(count) + " qxFixes");
        fake::Reset();
        AddManyQxFixes(count);
        ASSERT_EQ(Build(), count);
        ASSERT_EQ(list_.count, count);
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE("number " + std::to_string(n));
            char installed[16];
            // The fake's install dates follow the qxFix number, so n = 21 gives "20060021".
            snprintf(installed, sizeof installed, "2006%04d", n);
            TRACED(ExpectRecord(At(n - 1), {ManyName(n), ManyPatch(n), "fix " + std::to_string(n),
                                            Command(kProductA, ManyPatch(n)), installed, "Critical", kProductA}));
        }
        EXPECT_EQ(fake::OpenKeyCount(), 0);
    }
}

TEST_F(PatchRecordsTest, AListWhoseStorageCannotGrowAddsNoRecordAndStaysAsItWas)
{
    // A list whose storage cannot grow any further: its record count would no longer fit an int.
    PatchRecord only;
    // A full list: count equals capacity, and growing it any further would overflow an int.
    PatchList full = {&only, INT_MAX / 2 + 1, INT_MAX / 2 + 1};
    // The add must fail and leave the pointer, count and capacity exactly as they were.
    EXPECT_EQ(AddPatchRecord(&full), nullptr);
    EXPECT_EQ(full.records, &only);
    EXPECT_EQ(full.count, INT_MAX / 2 + 1);
    EXPECT_EQ(full.capacity, INT_MAX / 2 + 1);
}

TEST_F(PatchRecordsTest, APatchKeyWhoseNameIsNoPackedGuidGivesNoPatchCode)
{
    // A patch key must be named by exactly 32 hex digits. A longer, shorter, braced or
    // blank-holding name, or one with letters beyond F, is passed over with a message naming it; a
    // name over 255 characters gets a message without the name.
    const std::string patches =
        std::string(kUserData) + "\\" + kSystemAccount + "\\Products\\" + kProductAPacked + "\\Patches";
    auto passedOver = [&](const std::string& key) {
        return "GetMsiPatchInfo passes over the patch key " + patches + "\\" + key +
               ": its name is not a packed patch code";
    };
    const std::string tooLong = "GetMsiPatchInfo passes over a patch key of " + patches +
                                " whose name is longer than 255 characters: it is not a patch code";
    const struct {
        const char* label;
        std::string keyName;
        const char* packageCode; // what the record gets
        std::string message;     // the debug line that names the key passed over ("" for none)
    } cases[] = {
        {"32 letters beyond F", std::string(32, 'Z'), "", passedOver(std::string(32, 'Z'))},
        {"8 digits", "D3C2B1A0", "", passedOver("D3C2B1A0")},
        {"31 digits", std::string(kPatch1Packed, 31), "", passedOver(std::string(kPatch1Packed, 31))},
        {"33 digits", std::string(kPatch1Packed) + "0", "", passedOver(std::string(kPatch1Packed) + "0")},
        {"braced", kPatch1, "", passedOver(kPatch1)},
        {"a blank inside", "D3C2B1A0F5E41706 8394A5B6C7D8E9F", "", passedOver("D3C2B1A0F5E41706 8394A5B6C7D8E9F")},
        {"longer than a name buffer", std::string(300, 'A'), "", tooLong},
        {"lower case digits", "d3c2b1a0f5e4170628394a5b6c7d8e9f", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        AddQxFix("kvn4.22.00pf2", "d", "g", kProductA);
        AddInstallerPatch(kSystemAccount, kProductAPacked, c.keyName, "QX Critical Fix kvn4.22.00pf2", "20060129");
        ASSERT_EQ(Build(), 1);
        EXPECT_STREQ(At(0).packageCode, c.packageCode);
        // The install date is filled only when a package code was found.
        EXPECT_STREQ(At(0).installDate, c.packageCode[0] ? "20060129" : "");
        if (!c.message.empty()) EXPECT_TRUE(Holds(Debug(), c.message));
        // A key passed over is not even opened.
        EXPECT_EQ(Holds(Debug(), "caDisplayNameKey for MsiGetPatchInfo is " + patches + "\\" + c.keyName),
                  c.message.empty());
    }

    // Beside a well-formed key for the same qxFix, whichever comes first, the well-formed one stands.
    for (bool malformedFirst : {true, false}) {
        SCOPED_TRACE(malformedFirst ? "malformed key first" : "malformed key last");
        fake::Reset();
        AddQxFix("kvn4.22.00pf2", "d", "g", kProductA);
        if (malformedFirst)
            AddInstallerPatch(kSystemAccount, kProductAPacked, std::string(32, 'Z'), "kvn4.22.00pf2", "20060101");
        AddInstallerPatch(kSystemAccount, kProductAPacked, kPatch1Packed, "QX Critical Fix kvn4.22.00pf2", "20060129");
        if (!malformedFirst)
            AddInstallerPatch(kSystemAccount, kProductAPacked, std::string(32, 'Z'), "kvn4.22.00pf2", "20060101");
        ASSERT_EQ(Build(), 1);
        // A malformed key never replaces the well-formed key's package code and date, whichever of
        // them comes first.
        EXPECT_STREQ(At(0).packageCode, kPatch1);
        EXPECT_STREQ(At(0).installDate, "20060129");
    }
}

} // namespace
