// Bounded text operations on fixed buffers: the whole job or a failure, never a write past the end.
#ifndef COMMON_TEXT_H
#define COMMON_TEXT_H

#include <stdarg.h>
#include <stddef.h>

#if defined(__GNUC__) || defined(__clang__)
#define TEXT_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define TEXT_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

template <typename T, size_t N> constexpr size_t CountOf(const T (&)[N]) { return N; }

// False when source does not fit; destination is then untouched.
[[nodiscard]] bool CopyText(char* destination, size_t size, const char* source);

// Copies what fits (size at least 1), NUL-terminated; false when cut, which a caller may ignore.
bool CopyTextCut(char* destination, size_t size, const char* source);

// CopyTextCut of the first length characters of source (fewer when source ends before).
bool CopyTextPart(char* destination, size_t size, const char* source, size_t length);

// False when the result would not fit; buffer is then untouched.
[[nodiscard]] bool AppendText(char* buffer, size_t size, const char* text);

// False when cut: buffer then holds what fits, NUL-terminated.
[[nodiscard]] bool FormatText(char* buffer, size_t size, const char* format, ...) TEXT_PRINTF_FORMAT(3, 4);
[[nodiscard]] bool FormatTextV(char* buffer, size_t size, const char* format, va_list arguments)
    TEXT_PRINTF_FORMAT(3, 0);

// Compares two texts without regard to letter case (ASCII), as _stricmp does: <0, 0, >0.
[[nodiscard]] int CompareIgnoreCase(const char* a, const char* b);

// Converts the text to lower case in place (ASCII), as _strlwr does.
void LowerInPlace(char* text);

// directory\relative with exactly one backslash; false when it does not fit.
[[nodiscard]] bool JoinPath(char* path, size_t size, const char* directory, const char* relative);

#endif
