// Bounded text operations over fixed-size character buffers, shared by both programs.
// Each one either does the whole job within the buffer or reports that it cannot; none writes past
// the buffer's size.
#ifndef COMMON_TEXT_H
#define COMMON_TEXT_H

#include <stddef.h>

// Copies source into destination (size bytes). Returns 0, or -1 when it does not fit; the
// destination is then left untouched.
int CopyText(char* destination, size_t size, const char* source);

// Appends text to the NUL-terminated buffer (size bytes). Returns 0, or -1 when the result would not
// fit; the buffer is then left untouched.
int AppendText(char* buffer, size_t size, const char* text);

// printf-style formatting into buffer (size bytes). Returns 0, or -1 when the text did not fit; the
// buffer then holds as much as fits, NUL-terminated.
int FormatText(char* buffer, size_t size, const char* format, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Compares two texts without regard to letter case (ASCII), as _stricmp does: <0, 0, >0.
int CompareIgnoreCase(const char* a, const char* b);

// Converts the text to lower case in place (ASCII), as _strlwr does.
void LowerInPlace(char* text);

#endif
