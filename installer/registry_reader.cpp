#include "installer/registry_reader.h"

#include <string.h>

// Every value passes through a read buffer of this size; a larger value is not read.
static const OsDword kReadBufferSize = 1024;

// Reads the value (size bytes, as the size query gave it) and copies it as text into the
// destination. Returns OS_ERROR_SUCCESS or an error code; the destination is written only on success.
static long ReadValueAsText(OsKey key, const char* valueName, OsDword size, char* destination, size_t destinationSize)
{
    uint8_t data[kReadBufferSize];
    // The text needs a NUL inside the buffer, so data that fills it whole does not fit.
    if (size >= sizeof data) return OS_ERROR_MORE_DATA;
    OsDword type = OS_REG_NONE;
    long result = OsRegQueryValueEx(key, valueName, &type, data, &size);
    if (result != OS_ERROR_SUCCESS) return result;
    if (size >= sizeof data) return OS_ERROR_MORE_DATA;
    // The type is not looked at: a number or raw bytes are read as text too. Data that holds no NUL
    // within its size is ended right after it.
    data[size] = 0;
    size_t length = strlen(reinterpret_cast<const char*>(data));
    if (length >= destinationSize) return OS_ERROR_MORE_DATA;
    memcpy(destination, data, length + 1);
    return OS_ERROR_SUCCESS;
}

int ReadRegistryString(OsKey root, const char* subKey, const char* valueName, char* destination, size_t destinationSize,
                       RegistryView view)
{
    OsKey key = nullptr;
    long result = OsRegOpenKeyEx(root, subKey, 0, OS_KEY_READ | static_cast<OsDword>(view), &key);
    if (result != OS_ERROR_SUCCESS) return static_cast<int>(result);

    OsDword size = 0;
    result = OsRegQueryValueEx(key, valueName, nullptr, nullptr, &size);
    if (result == OS_ERROR_SUCCESS) result = ReadValueAsText(key, valueName, size, destination, destinationSize);

    OsRegCloseKey(key);
    return static_cast<int>(result);
}
