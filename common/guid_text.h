// The two text forms of a GUID that the Windows Installer uses: the braced form
// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} and the packed 32-character form of its registry key names.
// Both conversions are plain character permutations: they test neither braces, hyphens nor hex
// digits, keep the letter case, and read no further than the end of a short input. A caller that
// needs a real GUID tests the text first with IsPackedGuid or IsBracedGuid.
#ifndef COMMON_GUID_TEXT_H
#define COMMON_GUID_TEXT_H

#include <stddef.h>

enum { kPackedGuidLength = 32, kBracedGuidLength = 38 };

// Braced to packed: each of the first three groups reversed, the last sixteen digits swapped in
// pairs. {12345678-ABCD-EF01-2345-6789ABCDEF01} gives 87654321DCBA10FE32547698BADCFE10. The output
// stops at the first position that the input did not reach. packed (size bytes) receives the
// result, or an empty text when it would not fit.
void PackGuid(const char* guid, char* packed, size_t size);

// Packed to braced: the exact inverse of PackGuid. An empty input gives "{". guid (size bytes)
// receives the result, or an empty text when it would not fit.
void UnpackGuid(const char* packed, char* guid, size_t size);

// True when text is a packed GUID as the Windows Installer names its keys: exactly 32 hexadecimal
// digits, in either letter case. Only such a text unpacks to a GUID.
[[nodiscard]] bool IsPackedGuid(const char* text);

// True when text is a braced GUID: exactly 38 characters, "{", hexadecimal digits in groups of 8, 4,
// 4, 4 and 12 joined by "-", and "}". Only such a text may stand in a Windows Installer command line
// as a product or patch code: any other would be read as switches of its own.
[[nodiscard]] bool IsBracedGuid(const char* text);

#endif
