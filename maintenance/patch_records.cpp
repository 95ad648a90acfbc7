#include "maintenance/patch_records.h"

#include <stdlib.h>
#include <string.h>

#include "common/guid_text.h"
#include "common/korvane.h"
#include "common/text.h"
#include "common/windows_installer.h"
#include "platform/os.h"
#include "platform/scoped_handle.h"

enum { kNameSize = 256, kKeyPathSize = 256 };

// Read access only, so that an account that may read the keys but not change them still gets its list.
// The Windows Installer's records are in the 64-bit view (a 32-bit Windows ignores the flag).
static const OsDword kProductAccess = OS_KEY_READ;
static const OsDword kInstallerAccess = OS_KEY_READ | OS_KEY_WOW64_64KEY;

// Debug lines keep their old names (GetPatchInfo, GetMsiPatchInfo, MsiGetPatchInfo, caPatchKeyName), so
// that the logs of every version search alike.
static const char kProductKeyNotOpened[] = "Failed to open a handle to the registry key %s";
static const char kInstallerKeyNotOpened[] = "GetMsiPatchInfo failed to open a handle to the registry key %s";

// A failure goes to the debug log with failureFormat, as does a path cut to fit (pathWhole false):
// it would name another key, so it is never tried.
[[nodiscard]] static bool OpenKeyForReading(Output& output, OsKey root, const char* path, bool pathWhole,
                                            OsDword access, const char* failureFormat, ScopedRegistryKey* key)
    TEXT_PRINTF_FORMAT(6, 0);
[[nodiscard]] static bool OpenKeyForReading(Output& output, OsKey root, const char* path, bool pathWhole,
                                            OsDword access, const char* failureFormat, ScopedRegistryKey* key)
{
    OsKey opened = nullptr;
    if (pathWhole && OsRegOpenKeyEx(root, path, 0, access, &opened) == OS_ERROR_SUCCESS) {
        *key = ScopedRegistryKey(opened);
        return true;
    }
    output.Format({Channel::kDebugLog}, failureFormat, path);
    return false;
}

// One step of a walk over a key's subkeys or values.
// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum [[nodiscard]] NameRead { kNameRead, kNameTooLong, kNoMoreNames };
// clang-format on
typedef long (*RegistryEnumeration)(OsKey key, OsDword index, char* name, OsDword* nameSize);

// A walk passes over a name too long for kNameSize and ends at any other failure.
[[nodiscard]] static NameRead ReadName(RegistryEnumeration enumerate, OsKey key, OsDword index, char* name)
{
    OsDword nameSize = kNameSize;
    long result = enumerate(key, index, name, &nameSize);
    if (result == OS_ERROR_MORE_DATA) return kNameTooLong;
    return result == OS_ERROR_SUCCESS ? kNameRead : kNoMoreNames;
}

// A walk over a key's subkeys (OsRegEnumKeyEx) or values (OsRegEnumValue), one name at a time.
struct NameWalk {
    RegistryEnumeration enumerate;
    OsKey key;
    OsDword index;
    char name[kNameSize];
};

// The next name, in enumeration order, into walk->name; with kNameTooLong it holds nothing to use.
// False when the names run out, or at any other failure.
[[nodiscard]] static bool NextName(NameWalk* walk, NameRead* read)
{
    *read = ReadName(walk->enumerate, walk->key, walk->index++, walk->name);
    return *read != kNoMoreNames;
}

// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum [[nodiscard]] ValueRead { kValueRead, kValueSizeUnknown, kValueNotRead };
// clang-format on

// Any type as text, into a zeroed buffer one byte longer than the data so that it ends inside. The
// caller frees the buffer (null when none could be had), which holds whatever a failed read left.
[[nodiscard]] static char* ReadValueText(OsKey key, const char* valueName, ValueRead* read)
{
    OsDword size = 0;
    if (OsRegQueryValueEx(key, valueName, nullptr, nullptr, &size) != OS_ERROR_SUCCESS) {
        *read = kValueSizeUnknown;
        return nullptr;
    }
    *read = kValueNotRead;
    // With the byte for the NUL, 0xFFFFFFFF would wrap round to nothing.
    if (size == 0xFFFFFFFFu) return nullptr;
    char* buffer = static_cast<char*>(calloc(static_cast<size_t>(size) + 1, 1));
    if (buffer == nullptr) return nullptr;
    OsDword length = size;
    if (OsRegQueryValueEx(key, valueName, nullptr, reinterpret_cast<uint8_t*>(buffer), &length) == OS_ERROR_SUCCESS)
        *read = kValueRead;
    return buffer;
}

// ---- The product's Patches node ----

static void StorePatchValue(Output& output, PatchRecord* record, const char* valueName, const char* data)
{
    if (CompareIgnoreCase(valueName, "Description") == 0) {
        CopyTextCut(record->description, sizeof record->description, data);
        output.Format({Channel::kDebugLog}, "Description has been set to %s for qxFix %s", record->description,
                      record->name);
    } else if (CompareIgnoreCase(valueName, "Group") == 0) {
        CopyTextCut(record->group, sizeof record->group, data);
        output.Format({Channel::kDebugLog}, "Group has been set to %s for qxFix %s", record->group, record->name);
    } else if (CompareIgnoreCase(valueName, "BaseProductCode") == 0) {
        // Only a braced GUID is a product code: other text would reach the Windows Installer as switches.
        // Such a record finds no patch code and is never removed.
        if (!IsBracedGuid(data)) {
            record->baseProductCode[0] = 0;
            output.Format({Channel::kDebugLog},
                          "BaseProductCode of qxFix %s is not a braced GUID and is left empty: %s", record->name, data);
            return;
        }
        (void)CopyText(record->baseProductCode, sizeof record->baseProductCode, data); // a braced GUID fits
        output.Format({Channel::kDebugLog}, "BaseProductCode has been set to %s for qxFix %s", record->baseProductCode,
                      record->name);
    }
}

// False when a value failed.
[[nodiscard]] static bool ReadPatchValues(Output& output, OsKey key, PatchRecord* record)
{
    bool whole = true;
    NameWalk walk = {OsRegEnumValue, key, 0, ""};
    const char* valueName = walk.name;
    for (NameRead name; NextName(&walk, &name);) {
        if (name == kNameTooLong) continue; // a name that long is none of the three we read
        ValueRead read;
        char* data = ReadValueText(key, valueName, &read);
        if (read == kValueSizeUnknown) {
            output.Format({Channel::kDebugLog}, "GetPatchInfo failed to open %s registry value for %s key", valueName,
                          record->name);
            whole = false;
            continue;
        }
        if (read == kValueNotRead) {
            output.Format({Channel::kDebugLog}, "GetPatchInfo failed to retrieve %s registry value for %s key",
                          valueName, record->name);
            whole = false;
        }
        if (data != nullptr) StorePatchValue(output, record, valueName, data);
        free(data);
    }
    return whole;
}

// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum [[nodiscard]] KeyRead { kKeyRead, kKeyNotOpened, kKeyValueFailed, kKeyNoRecord };
// clang-format on

// Nothing is added when the key cannot be opened (kKeyNotOpened) or memory runs out (kKeyNoRecord); a
// failed value leaves the record in (kKeyValueFailed).
[[nodiscard]] static KeyRead ReadPatchKey(Output& output, OsKey root, const char* nodePath, const char* keyName,
                                          PatchList* list)
{
    char keyPath[kKeyPathSize];
    bool whole = FormatText(keyPath, sizeof keyPath, "%s%s\\", nodePath, keyName);
    ScopedRegistryKey key;
    if (!OpenKeyForReading(output, root, keyPath, whole, kProductAccess, kProductKeyNotOpened, &key))
        return kKeyNotOpened;
    KeyRead read = kKeyRead;
    PatchRecord* record = AddPatchRecord(list);
    if (record == nullptr) {
        output.Format({Channel::kDebugLog},
                      "GetPatchInfo has no memory for more than %d qxFix records: the list stops before %s and "
                      "counts as not read",
                      list->count, keyName);
        read = kKeyNoRecord;
    } else {
        (void)CopyText(record->name, sizeof record->name, keyName); // the walk passed over longer names
        output.Format({Channel::kDebugLog}, "qxFix has been set to %s", record->name);
        if (!ReadPatchValues(output, key.Get(), record)) read = kKeyValueFailed;
    }
    return read;
}

// A record per subkey, in enumeration order, with Description, Group and BaseProductCode (names in any
// case); a name too long for a record is left out. The count, or kPatchListNotRead when a key or value
// failed or memory ran out (the walk then stops).
[[nodiscard]] static int GetPatchInfo(Output& output, OsKey root, const char* nodePath, PatchList* list)
{
    ScopedRegistryKey node;
    if (!OpenKeyForReading(output, root, nodePath, true, kProductAccess, kProductKeyNotOpened, &node))
        return kPatchListNotRead;
    bool whole = true;
    NameWalk walk = {OsRegEnumKeyEx, node.Get(), 0, ""};
    const char* keyName = walk.name;
    for (NameRead name; NextName(&walk, &name);) {
        if (name == kNameTooLong) {
            output.Format({Channel::kDebugLog},
                          "A qxFix key whose name is longer than %d characters is left out of the list", kNameSize - 1);
            continue;
        }
        if (strlen(keyName) >= sizeof PatchRecord::name) {
            output.Format({Channel::kDebugLog},
                          "qxFix key %s is left out of the list: its name is longer than %d characters", keyName,
                          static_cast<int>(sizeof PatchRecord::name) - 1);
            continue;
        }
        KeyRead read = ReadPatchKey(output, root, nodePath, keyName, list);
        if (read != kKeyRead) whole = false;
        if (read == kKeyNoRecord) break; // the list is incomplete whatever follows
    }
    return whole ? list->count : kPatchListNotRead;
}

// ---- The Windows Installer's records ----

// A date unreadable or too long for installDate is told in the debug log and leaves it empty.
static void ReadInstallDate(Output& output, OsKey key, const char* keyPath, PatchRecord* record)
{
    ValueRead read;
    char* date = ReadValueText(key, "Installed", &read);
    if (read == kValueSizeUnknown) {
        output.Format({Channel::kDebugLog}, "GetMsiPatchInfo failed to open Installed registry value for %s key",
                      keyPath);
    } else if (read == kValueNotRead) {
        output.Format({Channel::kDebugLog}, "GetMsiPatchInfo failed to retrieve Installed registry value for %s key",
                      keyPath);
    } else if (!CopyText(record->installDate, sizeof record->installDate, date)) {
        record->installDate[0] = 0;
        output.Format({Channel::kDebugLog},
                      "Installed value of %s key is longer than %d characters: the install date of qxFix %s is left "
                      "empty",
                      keyPath, static_cast<int>(sizeof record->installDate) - 1, record->name);
    }
    free(date);
}

// Each record of the product whose name is in the patch's display name takes its code and date.
static void ReadInstallerPatch(Output& output, OsKey root, const char* caPatchKeyName, const char* patchKeyName,
                               const char* productCode, PatchRecord* list, int count)
{
    char caDisplayNameKey[kKeyPathSize];
    bool whole = FormatText(caDisplayNameKey, sizeof caDisplayNameKey, "%s\\%s", caPatchKeyName, patchKeyName);
    output.Format({Channel::kDebugLog}, "caDisplayNameKey for MsiGetPatchInfo is %s", caDisplayNameKey);
    ScopedRegistryKey key;
    if (!OpenKeyForReading(output, root, caDisplayNameKey, whole, kInstallerAccess, kInstallerKeyNotOpened, &key))
        return;
    ValueRead read;
    char* displayName = ReadValueText(key.Get(), "DisplayName", &read);
    if (read == kValueSizeUnknown) {
        output.Format({Channel::kDebugLog}, "GetMsiPatchInfo failed to open DisplayName registry value for %s key",
                      caDisplayNameKey);
    } else if (read == kValueNotRead) {
        output.Format({Channel::kDebugLog}, "GetMsiPatchInfo failed to retrieve DisplayName registry value for %s key",
                      caDisplayNameKey);
    } else {
        // The last match stands: the records give no better rule, and the listing stays as always.
        for (int i = 0; i < count; ++i) {
            PatchRecord* record = &list[i];
            if (CompareIgnoreCase(record->baseProductCode, productCode) != 0) continue;
            if (strstr(displayName, record->name) == nullptr) continue;
            UnpackGuid(patchKeyName, record->packageCode, sizeof record->packageCode);
            ReadInstallDate(output, key.Get(), caDisplayNameKey, record);
        }
    }
    free(displayName);
}

// The patches one account has of one product.
static void ReadProductPatches(Output& output, OsKey root, const char* treePath, const char* account,
                               const char* productCode, PatchRecord* list, int count)
{
    char packed[kPackedGuidLength + 1];
    PackGuid(productCode, packed, sizeof packed);
    char caPatchKeyName[kKeyPathSize];
    bool whole =
        FormatText(caPatchKeyName, sizeof caPatchKeyName, "%s%s\\Products\\%s\\Patches", treePath, account, packed);
    output.Format({Channel::kDebugLog}, "caPatchKeyName for MsiGetPatchInfo is %s", caPatchKeyName);
    ScopedRegistryKey patches;
    if (!OpenKeyForReading(output, root, caPatchKeyName, whole, kInstallerAccess, kInstallerKeyNotOpened, &patches))
        return;
    NameWalk walk = {OsRegEnumKeyEx, patches.Get(), 0, ""};
    const char* patchKeyName = walk.name;
    for (NameRead name; NextName(&walk, &name);) {
        if (name == kNameTooLong) {
            output.Format({Channel::kDebugLog},
                          "GetMsiPatchInfo passes over a patch key of %s whose name is longer than %d characters: "
                          "it is not a patch code",
                          caPatchKeyName, kNameSize - 1);
            continue;
        }
        // Only a packed GUID unpacks to a patch code (others give "{" or "{ZZZZZZZZ-...}"): a record
        // keeps a well-formed key's code, or none.
        if (!IsPackedGuid(patchKeyName)) {
            output.Format({Channel::kDebugLog},
                          "GetMsiPatchInfo passes over the patch key %s\\%s: its name is not a packed patch code",
                          caPatchKeyName, patchKeyName);
            continue;
        }
        ReadInstallerPatch(output, root, caPatchKeyName, patchKeyName, productCode, list, count);
    }
}

// No earlier record has its product code, in any case.
[[nodiscard]] static bool IsFirstOfItsProduct(const PatchRecord* list, int index)
{
    for (int i = 0; i < index; ++i)
        if (CompareIgnoreCase(list[i].baseProductCode, list[index].baseProductCode) == 0) return false;
    return true;
}

// Every account's patch keys of each distinct product: a record whose name occurs in a DisplayName
// (with case) takes the patch code and install date. A failed step is told in the debug log and only
// leaves its records without them.
static void GetMsiPatchInfo(Output& output, OsKey root, const char* treePath, PatchRecord* list, int count)
{
    ScopedRegistryKey tree;
    if (!OpenKeyForReading(output, root, treePath, true, kInstallerAccess, kInstallerKeyNotOpened, &tree)) return;
    NameWalk walk = {OsRegEnumKeyEx, tree.Get(), 0, ""};
    const char* account = walk.name;
    for (NameRead name; NextName(&walk, &name);) {
        if (name == kNameTooLong) {
            output.Format({Channel::kDebugLog},
                          "GetMsiPatchInfo passes over an account key whose name is longer than %d characters",
                          kNameSize - 1);
            continue;
        }
        for (int i = 0; i < count; ++i)
            if (IsFirstOfItsProduct(list, i))
                ReadProductPatches(output, root, treePath, account, list[i].baseProductCode, list, count);
    }
}

// From each record's product and patch codes; emptied when it does not fit.
static void BuildUninstallCommands(PatchRecord* list, int count)
{
    for (int i = 0; i < count; ++i) {
        PatchRecord* record = &list[i];
        if (!FormatText(record->uninstallCommand, sizeof record->uninstallCommand,
                        "msiexec.exe /package %s /uninstall %s /passive /norestart", record->baseProductCode,
                        record->packageCode))
            record->uninstallCommand[0] = 0;
    }
}

int BuildPatchList(Output& output, PatchList* list)
{
    // An empty list and empty records, so that nothing of an earlier build stays behind.
    ClearPatchList(list);
    int count = GetPatchInfo(output, OS_HKEY_LOCAL_MACHINE, PATCHES_NODE, list);
    if (PatchesFound(count)) {
        // Used whatever the Windows Installer's records gave: a record without a patch code is never removed.
        GetMsiPatchInfo(output, OS_HKEY_LOCAL_MACHINE, INSTALLER_USER_DATA_PATH, list->records, count);
        BuildUninstallCommands(list->records, count);
    }
    return count;
}
