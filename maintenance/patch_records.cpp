#include "maintenance/patch_records.h"

#include <stdlib.h>
#include <string.h>

#include "common/guid_text.h"
#include "common/korvane.h"
#include "common/output.h"
#include "common/text.h"
#include "common/windows_installer.h"

enum { kNameSize = 256, kKeyPathSize = 256 };

// The product's node is read in the program's own view; the Windows Installer keeps its records in
// the 64-bit view of a 64-bit Windows (a 32-bit Windows ignores the flag).
static const OsDword kProductAccess = OS_KEY_READ;
static const OsDword kInstallerAccess = OS_KEY_READ | OS_KEY_WOW64_64KEY;

// One step of a walk of a key's subkeys (OsRegEnumKeyEx) or values (OsRegEnumValue) by index.
enum NameRead { kNameRead, kNameTooLong, kNoMoreNames };
typedef long (*RegistryEnumeration)(OsKey key, OsDword index, char* name, OsDword* nameSize);

// Reads the name at index into name (kNameSize bytes, its size given afresh for every call). A walk
// goes on past a name too long for the buffer and ends at any other failure, its end included.
static NameRead ReadName(RegistryEnumeration enumerate, OsKey key, OsDword index, char* name)
{
    OsDword nameSize = kNameSize;
    long result = enumerate(key, index, name, &nameSize);
    if (result == OS_ERROR_MORE_DATA) return kNameTooLong;
    return result == OS_ERROR_SUCCESS ? kNameRead : kNoMoreNames;
}

enum ValueRead { kValueRead, kValueSizeUnknown, kValueNotRead };

// Reads a value as text, whatever its type: its size first, then its data into a zero-filled buffer
// one byte longer than the data, so that data without a NUL of its own still ends inside. Returns the
// buffer for the caller to free (null when none could be allocated); when the read fails the buffer
// holds what the read left in it.
static char* ReadValueText(OsKey key, const char* valueName, ValueRead* read)
{
    OsDword size = 0;
    if (OsRegQueryValueEx(key, valueName, nullptr, nullptr, &size) != OS_ERROR_SUCCESS) {
        *read = kValueSizeUnknown;
        return nullptr;
    }
    *read = kValueNotRead;
    // One byte more than the data is allocated for the terminating NUL: a size of 0xFFFFFFFF would
    // wrap round to nothing.
    if (size == 0xFFFFFFFFu) return nullptr;
    char* buffer = static_cast<char*>(calloc(static_cast<size_t>(size) + 1, 1));
    if (buffer == nullptr) return nullptr;
    OsDword length = size;
    if (OsRegQueryValueEx(key, valueName, nullptr, reinterpret_cast<uint8_t*>(buffer), &length) == OS_ERROR_SUCCESS)
        *read = kValueRead;
    return buffer;
}

// ---- The product's Patches node ----

static void StorePatchValue(PatchRecord* record, const char* valueName, const char* data)
{
    if (CompareIgnoreCase(valueName, "Description") == 0) {
        CopyTextCut(record->description, sizeof record->description, data);
        WriteDebugLogFormat("Description has been set to %s for qxFix %s", record->description, record->name);
    } else if (CompareIgnoreCase(valueName, "Group") == 0) {
        CopyTextCut(record->group, sizeof record->group, data);
        WriteDebugLogFormat("Group has been set to %s for qxFix %s", record->group, record->name);
    } else if (CompareIgnoreCase(valueName, "BaseProductCode") == 0) {
        if (CopyText(record->baseProductCode, sizeof record->baseProductCode, data) != 0) {
            record->baseProductCode[0] = 0;
            WriteDebugLogFormat("BaseProductCode of qxFix %s is longer than %d characters and is left empty",
                                record->name, static_cast<int>(sizeof record->baseProductCode) - 1);
            return;
        }
        WriteDebugLogFormat("BaseProductCode has been set to %s for qxFix %s", record->baseProductCode, record->name);
    }
}

// Reads every value of one qxFix key into its record. Returns 0, or -1 when a value failed.
static int ReadPatchValues(OsKey key, PatchRecord* record)
{
    int status = 0;
    char valueName[kNameSize];
    for (OsDword index = 0;; ++index) {
        NameRead name = ReadName(OsRegEnumValue, key, index, valueName);
        if (name == kNoMoreNames) break;
        if (name == kNameTooLong) continue; // a name that long is none of the three we read
        ValueRead read;
        char* data = ReadValueText(key, valueName, &read);
        if (read == kValueSizeUnknown) {
            WriteDebugLogFormat("GetPatchInfo failed to open %s registry value for %s key", valueName, record->name);
            status = -1;
            continue;
        }
        if (read == kValueNotRead) {
            WriteDebugLogFormat("GetPatchInfo failed to retrieve %s registry value for %s key", valueName,
                                record->name);
            status = -1;
        }
        if (data != nullptr) StorePatchValue(record, valueName, data);
        free(data);
    }
    return status;
}

enum KeyRead { kKeyRead, kKeyNotOpened, kKeyValueFailed, kKeyNoRecord };

// Opens one qxFix key and adds its record, filled from it, to the list. Nothing is added when the
// key cannot be opened (kKeyNotOpened) or no memory can be had for the record (kKeyNoRecord); a
// value that fails leaves the record in the list (kKeyValueFailed).
static KeyRead ReadPatchKey(OsKey root, const char* nodePath, const char* keyName, PatchList* list)
{
    char keyPath[kKeyPathSize];
    OsKey key = nullptr;
    if (FormatText(keyPath, sizeof keyPath, "%s%s\\", nodePath, keyName) != 0 ||
        OsRegOpenKeyEx(root, keyPath, 0, kProductAccess, &key) != OS_ERROR_SUCCESS) {
        WriteDebugLogFormat("Failed to open a handle to the registry key %s", keyPath);
        return kKeyNotOpened;
    }
    KeyRead read = kKeyRead;
    PatchRecord* record = AddPatchRecord(list);
    if (record == nullptr) {
        WriteDebugLogFormat("GetPatchInfo has no memory for more than %d qxFix records: the list stops before %s and "
                            "counts as not read",
                            list->count, keyName);
        read = kKeyNoRecord;
    } else {
        CopyText(record->name, sizeof record->name, keyName);
        WriteDebugLogFormat("qxFix has been set to %s", record->name);
        if (ReadPatchValues(key, record) != 0) read = kKeyValueFailed;
    }
    OsRegCloseKey(key);
    return read;
}

int GetPatchInfo(OsKey root, const char* nodePath, PatchList* list)
{
    OsKey node = nullptr;
    if (OsRegOpenKeyEx(root, nodePath, 0, kProductAccess, &node) != OS_ERROR_SUCCESS) {
        WriteDebugLogFormat("Failed to open a handle to the registry key %s", nodePath);
        return -1;
    }
    int status = 0;
    char keyName[kNameSize];
    for (OsDword index = 0;; ++index) {
        NameRead name = ReadName(OsRegEnumKeyEx, node, index, keyName);
        if (name == kNoMoreNames) break;
        if (name == kNameTooLong) {
            WriteDebugLogFormat("A qxFix key whose name is longer than %d characters is left out of the list",
                                kNameSize - 1);
            continue;
        }
        if (strlen(keyName) >= sizeof PatchRecord::name) {
            WriteDebugLogFormat("qxFix key %s is left out of the list: its name is longer than %d characters", keyName,
                                static_cast<int>(sizeof PatchRecord::name) - 1);
            continue;
        }
        KeyRead read = ReadPatchKey(root, nodePath, keyName, list);
        if (read != kKeyRead) status = -1;
        if (read == kKeyNoRecord) break; // the list is incomplete whatever follows
    }
    OsRegCloseKey(node);
    return status == -1 ? -1 : list->count;
}

// ---- The Windows Installer's records ----

// Reads Installed of an open patch key into record's installDate. Returns 0, or -1 when it failed.
static int ReadInstallDate(OsKey key, const char* keyPath, PatchRecord* record)
{
    ValueRead read;
    char* date = ReadValueText(key, "Installed", &read);
    int status = -1;
    if (read == kValueSizeUnknown) {
        WriteDebugLogFormat("GetMsiPatchInfo failed to open Installed registry value for %s key", keyPath);
    } else if (read == kValueNotRead) {
        WriteDebugLogFormat("GetMsiPatchInfo failed to retrieve Installed registry value for %s key", keyPath);
    } else if (CopyText(record->installDate, sizeof record->installDate, date) != 0) {
        record->installDate[0] = 0;
        WriteDebugLogFormat("Installed value of %s key is longer than %d characters: the install date of qxFix %s "
                            "is left empty",
                            keyPath, static_cast<int>(sizeof record->installDate) - 1, record->name);
        status = 0;
    } else {
        status = 0;
    }
    free(date);
    return status;
}

// One patch key of one product: every record of that product whose name occurs in the patch's
// display name takes its patch code and install date. Returns 0, or -1 when a step failed.
static int ReadInstallerPatch(OsKey root, const char* caPatchKeyName, const char* patchKeyName, const char* productCode,
                              PatchRecord* list, int count)
{
    char caDisplayNameKey[kKeyPathSize];
    bool fits = FormatText(caDisplayNameKey, sizeof caDisplayNameKey, "%s\\%s", caPatchKeyName, patchKeyName) == 0;
    WriteDebugLogFormat("caDisplayNameKey for MsiGetPatchInfo is %s", caDisplayNameKey);
    OsKey key = nullptr;
    if (!fits || OsRegOpenKeyEx(root, caDisplayNameKey, 0, kInstallerAccess, &key) != OS_ERROR_SUCCESS) {
        WriteDebugLogFormat("GetMsiPatchInfo failed to open a handle to the registry key %s", caDisplayNameKey);
        return -1;
    }
    ValueRead read;
    char* displayName = ReadValueText(key, "DisplayName", &read);
    int status = 0;
    if (read == kValueSizeUnknown) {
        WriteDebugLogFormat("GetMsiPatchInfo failed to open DisplayName registry value for %s key", caDisplayNameKey);
        status = -1;
    } else if (read == kValueNotRead) {
        WriteDebugLogFormat("GetMsiPatchInfo failed to retrieve DisplayName registry value for %s key",
                            caDisplayNameKey);
        status = -1;
    } else {
        for (int i = 0; i < count; ++i) {
            PatchRecord* record = &list[i];
            if (CompareIgnoreCase(record->baseProductCode, productCode) != 0) continue;
            if (strstr(displayName, record->name) == nullptr) continue;
            UnpackGuid(patchKeyName, record->packageCode, sizeof record->packageCode);
            if (ReadInstallDate(key, caDisplayNameKey, record) != 0) status = -1;
        }
    }
    free(displayName);
    OsRegCloseKey(key);
    return status;
}

// The patches one account has of one product. Returns 0, or -1 when a step failed.
static int ReadProductPatches(OsKey root, const char* treePath, const char* account, const char* productCode,
                              PatchRecord* list, int count)
{
    char packed[kPackedGuidLength + 1];
    PackGuid(productCode, packed, sizeof packed);
    char caPatchKeyName[kKeyPathSize];
    bool fits = FormatText(caPatchKeyName, sizeof caPatchKeyName, "%s%s\\Products\\%s\\Patches", treePath, account,
                           packed) == 0;
    WriteDebugLogFormat("caPatchKeyName for MsiGetPatchInfo is %s", caPatchKeyName);
    OsKey patches = nullptr;
    if (!fits || OsRegOpenKeyEx(root, caPatchKeyName, 0, kInstallerAccess, &patches) != OS_ERROR_SUCCESS) {
        WriteDebugLogFormat("GetMsiPatchInfo failed to open a handle to the registry key %s", caPatchKeyName);
        return -1;
    }
    int status = 0;
    char patchKeyName[kNameSize];
    for (OsDword index = 0;; ++index) {
        NameRead name = ReadName(OsRegEnumKeyEx, patches, index, patchKeyName);
        if (name == kNoMoreNames) break;
        if (name == kNameTooLong) {
            WriteDebugLogFormat(
                "GetMsiPatchInfo passes over a patch key of %s whose name is longer than %d characters: "
                "it is not a patch code",
                caPatchKeyName, kNameSize - 1);
            continue;
        }
        // Only a packed GUID unpacks to a patch code; from any other name the Windows Installer would
        // be asked to remove "{" or "{ZZZZZZZZ-...}". Such a key matches no record, so a record it
        // would have matched keeps the patch code of a well-formed key, or none.
        if (!IsPackedGuid(patchKeyName)) {
            WriteDebugLogFormat("GetMsiPatchInfo passes over the patch key %s\\%s: its name is not a packed patch code",
                                caPatchKeyName, patchKeyName);
            continue;
        }
        if (ReadInstallerPatch(root, caPatchKeyName, patchKeyName, productCode, list, count) != 0) status = -1;
    }
    OsRegCloseKey(patches);
    return status;
}

// True when no earlier record has the same product code (product codes ignore letter case).
static bool IsFirstOfItsProduct(const PatchRecord* list, int index)
{
    for (int i = 0; i < index; ++i)
        if (CompareIgnoreCase(list[i].baseProductCode, list[index].baseProductCode) == 0) return false;
    return true;
}

int GetMsiPatchInfo(OsKey root, const char* treePath, PatchRecord* list, int count)
{
    OsKey tree = nullptr;
    if (OsRegOpenKeyEx(root, treePath, 0, kInstallerAccess, &tree) != OS_ERROR_SUCCESS) {
        WriteDebugLogFormat("GetMsiPatchInfo failed to open a handle to the registry key %s", treePath);
        return -1;
    }
    int status = 0;
    char account[kNameSize];
    for (OsDword index = 0;; ++index) {
        NameRead name = ReadName(OsRegEnumKeyEx, tree, index, account);
        if (name == kNoMoreNames) break;
        if (name == kNameTooLong) {
            WriteDebugLogFormat("GetMsiPatchInfo passes over an account key whose name is longer than %d characters",
                                kNameSize - 1);
            status = -1;
            continue;
        }
        for (int i = 0; i < count; ++i) {
            if (!IsFirstOfItsProduct(list, i)) continue;
            if (ReadProductPatches(root, treePath, account, list[i].baseProductCode, list, count) != 0) status = -1;
        }
    }
    OsRegCloseKey(tree);
    return status;
}

void BuildUninstallCommands(PatchRecord* list, int count)
{
    for (int i = 0; i < count; ++i) {
        PatchRecord* record = &list[i];
        if (FormatText(record->uninstallCommand, sizeof record->uninstallCommand,
                       "msiexec.exe /package %s /uninstall %s /passive /norestart", record->baseProductCode,
                       record->packageCode) != 0)
            record->uninstallCommand[0] = 0;
    }
}

int BuildPatchList(PatchList* list)
{
    // Every build starts from an empty list, and each record it adds starts empty, so that nothing
    // of an earlier build's qxFix stays behind in a record whose own key lacks that value.
    ClearPatchList(list);
    int count = GetPatchInfo(OS_HKEY_LOCAL_MACHINE, PATCHES_NODE, list);
    if (count > 0) {
        GetMsiPatchInfo(OS_HKEY_LOCAL_MACHINE, INSTALLER_USER_DATA_PATH, list->records, count);
        BuildUninstallCommands(list->records, count);
    }
    return count;
}
