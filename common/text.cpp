/*
 * Bounded copies, appends and formatting into fixed buffers, plus ASCII case helpers and path
 * joining; each reports whether the whole text fit.
 */
#include "common/text.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

bool CopyText(char* destination, size_t size, const char* source)
{
    size_t length = strlen(source);
    if (length >= size) return false;
    memcpy(destination, source, length + 1);
    return true;
}

bool CopyTextPart(char* destination, size_t size, const char* source, size_t length)
{
    size_t available = strnlen(source, length);
    // At most size - 1 characters: "abcdef" with length 4 and size 3 copies "ab" and returns
    // false.
    size_t copied = available < size ? available : size - 1;
    memcpy(destination, source, copied);
    destination[copied] = 0;
    return copied == available;
}

bool CopyTextCut(char* destination, size_t size, const char* source)
{
    return CopyTextPart(destination, size, source, strlen(source));
}

bool AppendText(char* buffer, size_t size, const char* text)
{
    size_t used = strlen(buffer);
    size_t length = strlen(text);
    // Equal to size also fails, keeping room for the NUL: used 5 plus 3 needs size 9.
    if (used + length >= size) return false;
    memcpy(buffer + used, text, length + 1);
    return true;
}

bool FormatTextV(char* buffer, size_t size, const char* format, va_list arguments)
{
    int written = vsnprintf(buffer, size, format, arguments);
    bool cut = written < 0 || static_cast<size_t>(written) >= size;
    // A negative result empties the buffer; an overlong one is cut at size - 1.
    if (cut && size > 0) buffer[written < 0 ? 0 : size - 1] = 0;
    return !cut;
}

bool FormatText(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    bool whole = FormatTextV(buffer, size, format, arguments);
    va_end(arguments);
    return whole;
}

int CompareIgnoreCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = tolower(static_cast<unsigned char>(*a));
        int cb = tolower(static_cast<unsigned char>(*b));
        // Stops at the first difference, or when both end together.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

void LowerInPlace(char* text)
{
    for (; *text; ++text)
        *text = static_cast<char>(tolower(static_cast<unsigned char>(*text)));
}

bool JoinPath(char* path, size_t size, const char* directory, const char* relative)
{
    size_t length = strlen(directory);
    // A directory ending in a backslash gets none added: "C:\" and "x" give "C:\x"; an empty one
    // gives "\x".
    const char* separator = length > 0 && directory[length - 1] == '\\' ? "" : "\\";
    return FormatText(path, size, "%s%s%s", directory, separator, relative);
}
