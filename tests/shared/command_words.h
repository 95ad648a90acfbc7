// The words of a command line as a test case's label, for the unit and the end-to-end tests.
#ifndef TESTS_SHARED_COMMAND_WORDS_H
#define TESTS_SHARED_COMMAND_WORDS_H

#include <string>
#include <vector>

inline std::string Words(const std::vector<std::string>& words)
{
    std::string label = "words:";
    for (const std::string& word : words)
        label += " " + word;
    return label;
}

#endif
