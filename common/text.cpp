#include "common/text.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

int CopyText(char* destination, size_t size, const char* source)
{
    size_t length = strlen(source);
    if (length >= size) return -1;
    memcpy(destination, source, length + 1);
    return 0;
}

int AppendText(char* buffer, size_t size, const char* text)
{
    size_t used = strlen(buffer);
    size_t length = strlen(text);
    if (used + length >= size) return -1;
    memcpy(buffer + used, text, length + 1);
    return 0;
}

int FormatText(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int written = vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    bool cut = written < 0 || static_cast<size_t>(written) >= size;
    if (cut && size > 0) buffer[size - 1] = 0;
    return cut ? -1 : 0;
}

int CompareIgnoreCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = tolower(static_cast<unsigned char>(*a));
        int cb = tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

void LowerInPlace(char* text)
{
    for (; *text; ++text)
        *text = static_cast<char>(tolower(static_cast<unsigned char>(*text)));
}
