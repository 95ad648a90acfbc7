#include "installer/registry_reader.h"

#include <string.h>

#include "platform/scoped_handle.h"

// A value larger than this read buffer is not read.
static const OsDword kReadBufferSize = 1024;

// size as the size query gave it; destination is written only on success.
[[nodiscard]] static long ReadValueAsText(OsKey key, const char* valueName, OsDword size, char* destination,
                                          size_t destinationSize)
{
    uint8_t data[kReadBufferSize];
    // The text needs a NUL inside the buffer, so data that fills it whole does not fit.
    if (size >= sizeof data) return OS_ERROR_MORE_DATA;
    OsDword type = OS_REG_NONE;
    long result = OsRegQueryValueEx(key, valueName, &type, data, &size);
    if (result != OS_ERROR_SUCCESS) return result;
    if (size >= sizeof data) return OS_ERROR_MORE_DATA;
    // Any type is read as text; data with no NUL is ended right after it.
    data[size] = 0;
    size_t length = strlen(reinterpret_cast<const char*>(data));
    if (length >= destinationSize) return OS_ERROR_MORE_DATA;
    memcpy(destination, data, length + 1);
    return OS_ERROR_SUCCESS;
}

// Opens subKey into *key and asks the value's size; *key stays open on success and on the size query's
// own error.
[[nodiscard]] static long OpenAndQuerySize(OsKey root, const char* subKey, const char* valueName, RegistryView view,
                                           ScopedRegistryKey* key, OsDword* size)
{
    OsKey opened = nullptr;
    long result = OsRegOpenKeyEx(root, subKey, 0, OS_KEY_READ | static_cast<OsDword>(view), &opened);
    if (result != OS_ERROR_SUCCESS) return result;
    *key = ScopedRegistryKey(opened);
    *size = 0;
    return OsRegQueryValueEx(key->Get(), valueName, nullptr, nullptr, size);
}

int ReadRegistryString(OsKey root, const char* subKey, const char* valueName, char* destination, size_t destinationSize,
                       RegistryView view)
{
    ScopedRegistryKey key;
    OsDword size = 0;
    long result = OpenAndQuerySize(root, subKey, valueName, view, &key, &size);
    if (result == OS_ERROR_SUCCESS) result = ReadValueAsText(key.Get(), valueName, size, destination, destinationSize);
    return static_cast<int>(result);
}

bool IsRegistryValuePresent(OsKey root, const char* subKey, const char* valueName, RegistryView view)
{
    ScopedRegistryKey key;
    OsDword size = 0;
    long result = OpenAndQuerySize(root, subKey, valueName, view, &key, &size);
    // A size query has no buffer to overflow; should one still say "more data", the value is there.
    return result == OS_ERROR_SUCCESS || result == OS_ERROR_MORE_DATA;
}
