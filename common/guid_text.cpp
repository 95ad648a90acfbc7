/*
 * Converts between braced and packed GUID text through one position table, and checks each form's
 * shape. Each conversion copies its input into a zeroed work area, permutes into another, then
 * stores the result only if it fits whole.
 */
#include "common/guid_text.h"

#include <string.h>

#include "common/text.h"

// Wider than the braced text and its NUL, so every table index (at most 36) lands inside.
enum { kWorkAreaSize = 50 };

// Where each packed character comes from in the braced text.
static const unsigned char kPackSource[kPackedGuidLength] = {
    8,  7,  6,  5,  4,  3,  2,  1,                                  // first group reversed
    13, 12, 11, 10,                                                 // second group reversed
    18, 17, 16, 15,                                                 // third group reversed
    21, 20, 23, 22, 26, 25, 28, 27, 30, 29, 32, 31, 34, 33, 36, 35, // pairs swapped
};

// Zero-filled and cut to fit, so that every position read is inside the area.
static void FillWorkArea(char* area, const char* text)
{
    // Zeroing first makes a short input read as NULs past its end, so the output stops there.
    memset(area, 0, kWorkAreaSize);
    CopyTextCut(area, kWorkAreaSize, text);
}

static void StoreResult(char* destination, size_t size, const char* result)
{
    if (size == 0) return;
    // A result that does not fit is not left half-written: the destination becomes empty.
    if (!CopyText(destination, size, result)) destination[0] = 0;
}

void PackGuid(const char* guid, char* packed, size_t size)
{
    char input[kWorkAreaSize];
    char output[kWorkAreaSize];
    FillWorkArea(input, guid);
    memset(output, 0, sizeof output);
    // output[0] takes input[8], the first group's last digit: {12345678-… gives 8 first.
    for (int i = 0; i < kPackedGuidLength; ++i)
        output[i] = input[kPackSource[i]];
    StoreResult(packed, size, output);
}

void UnpackGuid(const char* packed, char* guid, size_t size)
{
    char input[kWorkAreaSize];
    char output[kWorkAreaSize];
    FillWorkArea(input, packed);
    memset(output, 0, sizeof output);
    output[0] = '{';
    // Dashes and braces are fixed first; the loop fills every other position back from the table.
    output[9] = output[14] = output[19] = output[24] = '-';
    output[kBracedGuidLength - 1] = '}';
    for (int i = 0; i < kPackedGuidLength; ++i)
        output[kPackSource[i]] = input[i];
    StoreResult(guid, size, output);
}

[[nodiscard]] static bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsPackedGuid(const char* text)
{
    int length = 0;
    // Returns false at a 33rd character or any non-hex digit, reading no further.
    for (; text[length] != 0; ++length)
        if (length == kPackedGuidLength || !IsHexDigit(text[length])) return false;
    return length == kPackedGuidLength;
}

// "x" stands for a hexadecimal digit; any other character for itself.
static const char kBracedForm[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
static_assert(sizeof kBracedForm == kBracedGuidLength + 1, "braced form");

bool IsBracedGuid(const char* text)
{
    int length = 0;
    for (; text[length] != 0; ++length) {
        if (length == kBracedGuidLength) return false;
        char form = kBracedForm[length];
        if (form == 'x' ? !IsHexDigit(text[length]) : text[length] != form) return false;
    }
    return length == kBracedGuidLength;
}
