// Looking for a line among lines (log messages, recorded command lines), for the unit and the
// end-to-end tests. A line matches only whole: "Exiting with code 1" is not "Exiting with code 10".
#ifndef TESTS_SHARED_LINES_H
#define TESTS_SHARED_LINES_H

#include <algorithm>
#include <string>
#include <vector>

inline int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

inline bool Holds(const std::vector<std::string>& lines, const std::string& line) { return Count(lines, line) > 0; }

#endif
