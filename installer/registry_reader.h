// Reads a registry value as text, or tells whether it is there.
#ifndef INSTALLER_REGISTRY_READER_H
#define INSTALLER_REGISTRY_READER_H

#include <stddef.h>

#include "platform/os.h"

// On a 64-bit Windows the installer's own keys are in the 32-bit view, the Windows Installer's records
// in the 64-bit one; a 32-bit Windows ignores the choice.
enum RegistryView { kProgramView = 0, kNativeView = OS_KEY_WOW64_64KEY };

// Copies the value's data up to its first NUL (ended inside the buffer when it has none), whatever its
// type. OS_ERROR_SUCCESS or the registry's error; data too long for destination or the 1024-byte read
// buffer gives OS_ERROR_MORE_DATA. On failure destination is untouched.
[[nodiscard]] int ReadRegistryString(OsKey root, const char* subKey, const char* valueName, char* destination,
                                     size_t destinationSize, RegistryView view = kProgramView);

// Whether the value is there, whatever its type or size (only its size is asked); a key or value that
// cannot be opened or asked counts as absent.
[[nodiscard]] bool IsRegistryValuePresent(OsKey root, const char* subKey, const char* valueName,
                                          RegistryView view = kProgramView);

#endif
