// Reads one named registry value as text (the product's root and version), or tells whether one is
// there at all (the product's roles, and whether a prior fix or this patch is installed).
#ifndef INSTALLER_REGISTRY_READER_H
#define INSTALLER_REGISTRY_READER_H

#include <stddef.h>

#include "platform/os.h"

// The registry view a key is read in. The installer is a 32-bit program: on a 64-bit Windows its
// own keys below HKLM\SOFTWARE are in the 32-bit view, while the Windows Installer keeps its records
// in the 64-bit view (a 32-bit Windows has only the one view and ignores the choice).
enum RegistryView { kProgramView = 0, kNativeView = OS_KEY_WOW64_64KEY };

// Opens subKey below root for reading, in the view given, and copies the value's data, up to and
// including its first NUL, into destination (destinationSize bytes); data without a NUL is
// terminated inside the buffer. Every value type is read as text. Returns OS_ERROR_SUCCESS, or the
// registry's own error code; a value that does not fit the destination (or the 1024-byte read
// buffer) is a failed read too (OS_ERROR_MORE_DATA). On any failure the destination is left untouched.
[[nodiscard]] int ReadRegistryString(OsKey root, const char* subKey, const char* valueName, char* destination, size_t destinationSize,
                       RegistryView view = kProgramView);

// Whether the value is there below root, in the view given, whatever its type and however long its
// data: only its size is asked for, and nothing is read. A key or value that cannot be opened or
// asked counts as absent.
[[nodiscard]] bool IsRegistryValuePresent(OsKey root, const char* subKey, const char* valueName,
                                          RegistryView view = kProgramView);

#endif
