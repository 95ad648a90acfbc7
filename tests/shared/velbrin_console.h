// What the maintenance tool prints on its console for a list of messages, as its tests expect it: each
// message after a line break. (Under Wine, standard output's text mode then writes each line break as
// CR LF.)
#ifndef TESTS_SHARED_VELBRIN_CONSOLE_H
#define TESTS_SHARED_VELBRIN_CONSOLE_H

#include <string>
#include <vector>

inline std::string ConsoleText(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& message : messages)
        text += "\n" + message;
    return text;
}

#endif
