// The Windows Installer's two GUID texts: braced, and packed (32 characters) in its registry key names.
// The conversions only permute characters: they check nothing, keep the case and stop at a short
// input's end. Test a text first with IsPackedGuid or IsBracedGuid.
#ifndef COMMON_GUID_TEXT_H
#define COMMON_GUID_TEXT_H

#include <stddef.h>

enum { kPackedGuidLength = 32, kBracedGuidLength = 38 };

// Braced to packed: {12345678-ABCD-EF01-2345-6789ABCDEF01} gives 87654321DCBA10FE32547698BADCFE10.
// The output stops where the input ran out; packed is left empty when the result does not fit.
void PackGuid(const char* guid, char* packed, size_t size);

// Packed to braced, the exact inverse ("" gives "{"); guid is left empty when the result does not fit.
void UnpackGuid(const char* packed, char* guid, size_t size);

// Exactly 32 hexadecimal digits, either case: only such a text unpacks to a GUID.
[[nodiscard]] bool IsPackedGuid(const char* text);

// Exactly the braced form, with hexadecimal digits: only such a text may stand in a Windows Installer
// command line as a product or patch code, where any other would be read as switches.
[[nodiscard]] bool IsBracedGuid(const char* text);

#endif
