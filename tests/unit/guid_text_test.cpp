// The braced and packed text forms of a GUID.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>

#include "common/guid_text.h"

namespace
{

// Pre-fills the buffer with 'x' so that any byte PackGuid leaves unwritten differs from a zero;
// the result is read up to the first zero byte, so PackGuid has to write its own terminator inside
// the 64 bytes.
std::string Pack(const std::string& guid)
{
    char packed[64];
    memset(packed, 'x', sizeof packed);
    PackGuid(guid.c_str(), packed, sizeof packed);
    return packed;
}

// Pre-fills the buffer with 'x' in the same way, so that an UnpackGuid which skips its terminator
// or a position shows up in the returned text.
std::string Unpack(const std::string& packed)
{
    char guid[64];
    memset(guid, 'x', sizeof guid);
    UnpackGuid(packed.c_str(), guid, sizeof guid);
    return guid;
}

TEST(GuidText, PacksAndUnpacksTheWindowsInstallerKeyForm)
{
    // The first group is reversed (12345678 to 87654321), the next two groups are each reversed
    // (ABCD to DCBA, EF01 to 10FE), and the last twelve digits are swapped within each pair (2345
    // to 3254, 6789ABCDEF01 to 7698BADCFE10).
    EXPECT_EQ(Pack("{12345678-ABCD-EF01-2345-6789ABCDEF01}"), "87654321DCBA10FE32547698BADCFE10");
    EXPECT_EQ(Unpack("87654321DCBA10FE32547698BADCFE10"), "{12345678-ABCD-EF01-2345-6789ABCDEF01}");
    // Letter case is kept, and nothing is checked.
    EXPECT_EQ(Pack("{abcdefgh-ijkl-mnop-qrst-uvwxyz012345}"), "hgfedcbalkjiponmrqtsvuxwzy103254");
}

TEST(GuidText, UnpackIsTheInverseOfPackOnRandomGuids)
{
    // A fixed seed keeps the 500 generated GUIDs the same from run to run, so a failure can be
    // repeated.
    std::mt19937 random(20060129);
    const char digits[] = "0123456789ABCDEFabcdef";
    for (int n = 0; n < 500; ++n) {
        std::string guid = "{";
        // Positions 1 to 36 follow the opening brace; 9, 14, 19 and 24 are the hyphens of the
        // 8-4-4-4-12 layout, and every other position draws from mixed-case hex digits.
        for (int i = 1; i < 37; ++i)
            guid += (i == 9 || i == 14 || i == 19 || i == 24) ? '-' : digits[random() % (sizeof digits - 1)];
        guid += "}";
        std::string packed = Pack(guid);
        // 32 characters are the 36 of the braced body without its four hyphens.
        ASSERT_EQ(packed.size(), 32u) << guid;
        EXPECT_EQ(packed.find_first_of("{}-"), std::string::npos) << guid;
        EXPECT_EQ(Unpack(packed), guid);
        // The round trip in the other direction must also hold, so that neither form loses case or
        // digits.
        EXPECT_EQ(Pack(Unpack(packed)), packed);
    }
}

TEST(GuidText, ShortAndOverlongInputsStayInsideTheirBuffers)
{
    const struct {
        const char* label;
        std::string input;
        const char* packed;
        const char* unpacked;
    } cases[] = {
        {"empty", "", "", "{"},
        // The output stops at the first position the input did not reach.
        {"braced, cut after the third group", "{12345678-ABCD-EF01", "87654321DCBA10FE", "{7654321{-BA-8-E-DC-0F"},
        {"packed, cut after eight", "87654321", "", "{12345678-"},
        {"longer than the work area", std::string(200, '7'), "77777777777777777777777777777777",
         "{77777777-7777-7777-7777-777777777777}"},
    };
    // Each input goes through both Pack and Unpack, whichever form it looks like.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Pack(c.input), c.packed);
        EXPECT_EQ(Unpack(c.input), c.unpacked);
    }
    // An output buffer too small for the result is left empty.
    char small[32];
    // 32 bytes hold the 32 packed digits but not the terminator, so the result does not fit.
    PackGuid("{12345678-ABCD-EF01-2345-6789ABCDEF01}", small, sizeof small);
    EXPECT_STREQ(small, "");
    // 39 bytes are the 38 characters of a braced GUID plus its terminator, the smallest buffer
    // that fits.
    char fits[39];
    UnpackGuid("87654321DCBA10FE32547698BADCFE10", fits, sizeof fits);
    EXPECT_STREQ(fits, "{12345678-ABCD-EF01-2345-6789ABCDEF01}");
}

TEST(GuidText, OnlyHexDigitsInTheirPlacesAreAPackedOrABracedGuid)
{
    const struct {
        std::string text;
        bool packed; // 32 hexadecimal digits
        bool braced; // {8-4-4-4-12} hexadecimal digits
    } cases[] = {
        {"87654321DCBA10FE32547698BADCFE10", true, false},
        {"87654321dcba10fe32547698badcfe10", true, false},
        {"0123456789abcdefABCDEF0123456789", true, false},
        {"", false, false},
        {"87654321DCBA10FE32547698BADCFE1", false, false},   // 31
        {"87654321DCBA10FE32547698BADCFE10A", false, false}, // 33
        {"87654321DCBA10FE32547698BADCFE1G", false, false},  // the letter after F
        {"87654321DCBA10FE32547698BADCFE1g", false, false},
        {std::string(32, 'Z'), false, false},
        {"87654321-DCBA-10FE-3254-7698BADCFE10", false, false},
        {" 87654321DCBA10FE32547698BADCFE1", false, false},
        // The characters beside the digits.
        {"87654321DCBA10FE32547698BADCFE1/", false, false},
        {"87654321DCBA10FE32547698BADCFE1:", false, false},
        {"87654321DCBA10FE32547698BADCFE1@", false, false},
        {"87654321DCBA10FE32547698BADCFE1`", false, false},
        {std::string("87654321DCBA10FE32547698BADCFE1") + '\xC1', false, false},
        {"{12345678-ABCD-EF01-2345-6789ABCDEF01}", false, true},
        {"{12345678-abcd-ef01-2345-6789abcdef01}", false, true},
        {"{", false, false},
        {"{12345678-ABCD-EF01-2345-6789ABCDEF0}", false, false},   // 37
        {"{12345678-ABCD-EF01-2345-6789ABCDEF01}0", false, false}, // 39
        {"{12345678-ABCD-EF01-2345-6789ABCDEF01 }", false, false}, // a blank for the brace
        {"}12345678-ABCD-EF01-2345-6789ABCDEF01{", false, false},  // braces the wrong way round
        {"{123456789ABCD-EF01-2345-6789ABCDEF01}", false, false},  // a digit for the first hyphen
        {"{1234567-8ABCD-EF01-2345-6789ABCDEF01}", false, false},  // a hyphen one place early
        {"{12345678-ABCD-EF01-2345-6789ABCDEF0G}", false, false},  // the letter after F
        {"{12345678-ABCD-EF01-2345-6789ABCDEF0/}", false, false},  // the characters beside the digits
        {"{12345678-ABCD-EF01-2345-6789ABCDEF0:}", false, false},
        {"{12345678-ABCD-EF01-2345-6789ABCDEF0@}", false, false},
        {"{12345678-ABCD-EF01-2345-6789ABCDEF0`}", false, false},
        // A product code with switches after it, or switches alone.
        {"{12345678-ABCD-EF01-2345-6789ABCDEF01} /i \\\\x\\y", false, false},
        {"/package /i \\\\x\\y /uninstall", false, false},
    };
    // Each text is tested against both predicates; none of the cases is accepted by both.
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(IsPackedGuid(c.text.c_str()), c.packed);
        EXPECT_EQ(IsBracedGuid(c.text.c_str()), c.braced);
    }
}

} // namespace
