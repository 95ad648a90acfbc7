// Fuzzes the GUID conversions and the building of the patch list from odd registry data: any key
// names, value names, value types and data, in both registry views, and any number of qxFix keys.
// No crash, no write past a field, every field NUL-terminated within its width, a product code only
// when it is a braced GUID, a patch code only from a well-formed patch key, no key left open, and the
// list's memory freed (the leak check).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/guid_text.h"
#include "common/output.h"
#include "maintenance/patch_records.h"
#include "tests/fake/fake_os.h"

namespace
{

const char kNode[] = "SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches";
const char kUserData[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData";
// The Windows Installer's patch keys of the product that the qxFixes name.
const std::string kPatches =
    std::string(kUserData) + "\\S-1-5-18\\Products\\87654321DCBA10FE32547698BADCFE10\\Patches\\";

class Input
{
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ >= size_; }
    uint8_t Byte() { return empty() ? 0 : data_[position_++]; }
    // A text of up to 300 bytes (length bytes from 250 on stand for 250 to 300, so that names too
    // long for a 256-byte buffer occur). A key name holds no backslash and no NUL.
    std::string Text(bool keyName)
    {
        int length = Byte();
        if (length >= 250) length = 250 + (length - 250) * 10;
        std::string text;
        for (int i = 0; i < length && !empty(); ++i) {
            char c = static_cast<char>(Byte());
            if (keyName && (c == '\\' || c == 0)) c = '_';
            text += c;
        }
        return text;
    }
    std::vector<uint8_t> Data()
    {
        std::string text = Text(false);
        return std::vector<uint8_t>(text.begin(), text.end());
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

void CheckField(const char* field, size_t size)
{
    if (memchr(field, 0, size) == nullptr) abort();
}

void CheckGuidConversions(Input& input)
{
    std::string text = input.Text(false);
    char packed[kPackedGuidLength + 1];
    char unpacked[kBracedGuidLength + 1];
    PackGuid(text.c_str(), packed, sizeof packed);
    UnpackGuid(text.c_str(), unpacked, sizeof unpacked);
    if (strlen(packed) > kPackedGuidLength || strlen(unpacked) > kBracedGuidLength) abort();
    // A full packed text comes back whole from its braced form.
    char again[kPackedGuidLength + 1];
    if (strlen(text.c_str()) >= kPackedGuidLength) {
        PackGuid(unpacked, again, sizeof again);
        if (strncmp(again, text.c_str(), kPackedGuidLength) != 0) abort();
    }
}

// 32 hexadecimal digits in either case, drawn from text.
std::string PackedName(const std::string& text)
{
    static const char kDigits[] = "0123456789abcdefABCDEF";
    std::string packed;
    for (size_t i = 0; i < kPackedGuidLength; ++i)
        packed += kDigits[(i < text.size() ? static_cast<uint8_t>(text[i]) : i) % (sizeof kDigits - 1)];
    return packed;
}

void BuildMachine(Input& input)
{
    static const char* const kValueNames[] = {"Description", "GROUP",     "BaseProductCode",
                                              "DisplayName", "Installed", "other"};
    static const char* const kProducts[] = {"{12345678-ABCD-EF01-2345-6789ABCDEF01}", ""};
    while (!input.empty()) {
        uint8_t op = input.Byte();
        std::string name = input.Text(true);
        const char* valueName = kValueNames[input.Byte() % 6];
        OsDword type = input.Byte() % 8;
        std::vector<uint8_t> data = input.Data();
        switch (op % 7) {
        case 0:
            fake::AddKey(std::string(kNode) + "\\" + name);
            break;
        case 1:
            fake::SetValue(std::string(kNode) + "\\" + name, valueName, type, data);
            break;
        case 2:
            fake::SetString(std::string(kNode) + "\\" + name, "BaseProductCode", kProducts[op / 6 % 2]);
            break;
        case 3:
            // Half of the patch keys are named by a packed GUID, so that records are matched too.
            fake::SetValue(kPatches + (op & 0x40 ? PackedName(name) : name), valueName, type, data, fake::View64);
            break;
        case 4:
            fake::AddKey(std::string(kUserData) + "\\" + name + "\\Products", fake::View64);
            break;
        case 5:
            fake::Fail(op & 0x80 ? "OsRegQueryValueEx" : "OsRegOpenKeyEx", OS_ERROR_ACCESS_DENIED, op % 7);
            break;
        case 6:
            // Many qxFixes of one product at once, each named in the display name of a patch key
            // that is, by turns, a packed GUID or the fuzzer's own text: the list grows several
            // times within a short input, and malformed patch keys meet records they would match.
            for (int i = 0, many = input.Byte(); i < many; ++i) {
                std::string fix = name.substr(0, 8) + std::to_string(i);
                std::string patch = (i + op) % 2 ? PackedName(std::to_string(i) + name) : name + std::to_string(i);
                fake::SetString(std::string(kNode) + "\\" + fix, "BaseProductCode", kProducts[0]);
                fake::SetString(kPatches + patch, "DisplayName", fix, fake::View64);
                fake::SetString(kPatches + patch, "Installed", "20060129", fake::View64);
            }
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    fake::Reset();
    Output output("velbrin", "velbrin.log");
    output.SetLogPath("C:\\fuzz.log");
    output.SetDebugLog(input.Byte() & 1);
    CheckGuidConversions(input);
    BuildMachine(input);

    PatchList list;
    InitPatchList(&list);
    // Each build empties the list and starts it again; the second sees the storage of the first.
    for (int build = 0; build < 2; ++build) {
        int count = BuildPatchList(output, &list);
        if (count < kPatchListNotRead || (count >= 0 && count != list.count) || list.count > list.capacity) abort();
        for (int i = 0; i < (count > 0 ? count : 0); ++i) {
            const PatchRecord& r = list.records[i];
            CheckField(r.name, sizeof r.name);
            CheckField(r.packageCode, sizeof r.packageCode);
            CheckField(r.description, sizeof r.description);
            CheckField(r.uninstallCommand, sizeof r.uninstallCommand);
            CheckField(r.installDate, sizeof r.installDate);
            CheckField(r.group, sizeof r.group);
            CheckField(r.baseProductCode, sizeof r.baseProductCode);
            if (r.name[0] == 0) abort();
            // A product code is either none or a braced GUID, whatever the registry held.
            if (r.baseProductCode[0] != 0 && !IsBracedGuid(r.baseProductCode)) abort();
            // A patch code is either none or the unpacked form of a packed GUID.
            if (r.packageCode[0] != 0) {
                char packed[kPackedGuidLength + 1];
                PackGuid(r.packageCode, packed, sizeof packed);
                if (strlen(r.packageCode) != kBracedGuidLength || !IsPackedGuid(packed)) abort();
            }
        }
        if (fake::OpenKeyCount() != 0) abort();
    }
    FreePatchList(&list);
    return 0;
}
