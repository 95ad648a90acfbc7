// Bounded text operations over fixed-size character buffers, shared by both programs.
// Each one either does the whole job within the buffer or says that it could not; none writes past
// the buffer's size.
#ifndef COMMON_TEXT_H
#define COMMON_TEXT_H

#include <stdarg.h>
#include <stddef.h>

#if defined(__GNUC__) || defined(__clang__)
#define TEXT_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define TEXT_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

// The number of elements of an array.
template <typename T, size_t N> constexpr size_t CountOf(const T (&)[N]) { return N; }

// Copies source into destination (size bytes). Returns false when it does not fit; the destination
// is then left untouched.
[[nodiscard]] bool CopyText(char* destination, size_t size, const char* source);

// Copies as much of source as fits into destination (size bytes, at least 1), always NUL-terminated.
// Returns false when the text was cut; a caller that wants the text cut to fit may ignore it.
bool CopyTextCut(char* destination, size_t size, const char* source);

// CopyTextCut of the first length characters of source (fewer when source ends before).
bool CopyTextPart(char* destination, size_t size, const char* source, size_t length);

// Appends text to the NUL-terminated buffer (size bytes). Returns false when the result would not
// fit; the buffer is then left untouched.
[[nodiscard]] bool AppendText(char* buffer, size_t size, const char* text);

// printf-style formatting into buffer (size bytes). Returns false when the text did not fit; the
// buffer then holds as much as fits, NUL-terminated.
[[nodiscard]] bool FormatText(char* buffer, size_t size, const char* format, ...) TEXT_PRINTF_FORMAT(3, 4);
[[nodiscard]] bool FormatTextV(char* buffer, size_t size, const char* format, va_list arguments) TEXT_PRINTF_FORMAT(3, 0);

// Compares two texts without regard to letter case (ASCII), as _stricmp does: <0, 0, >0.
[[nodiscard]] int CompareIgnoreCase(const char* a, const char* b);

// Converts the text to lower case in place (ASCII), as _strlwr does.
void LowerInPlace(char* text);

// Joins a directory and a relative path with exactly one backslash. Returns false when the result
// does not fit path (size bytes).
[[nodiscard]] bool JoinPath(char* path, size_t size, const char* directory, const char* relative);

#endif
