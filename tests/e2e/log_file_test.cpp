// Log files on Wine: runs that write one log at the same time each keep every line whole.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/support/installer_log.h"
#include "tests/e2e/support/wine.h"

namespace
{

TEST(LogFileOnWine, RunsAppendingToOneLogAtTheSameTimeKeepEveryLineWhole)
{
    const int kLines = 3000;
    const std::vector<std::string> writers = {"first", "second", "third"};
    e2e::RemoveFile(e2e::HostPath(e2e::kInstallerLog));
    std::string command;
    for (const std::string& writer : writers)
        command += "wine '" + e2e::TestProgram("installer_driver.exe") + "' log " + std::to_string(kLines) + " " +
                   writer + " & ";
    ASSERT_EQ(e2e::Wine(command + "wait"), 0);

    // Every line: a time stamp, the writer and its line number, and CR LF; each line of each writer
    // exactly once, in the order that writer wrote them.
    const std::regex line("\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{1,2}:\\d{1,2} ? - (\\w+) (\\d+)");
    std::string content = e2e::ReadFile(e2e::HostPath(e2e::kInstallerLog));
    std::vector<int> next(writers.size(), 0);
    size_t start = 0;
    int lines = 0;
    while (start < content.size()) {
        size_t end = content.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "a line without its end at byte " << start;
        std::string text = content.substr(start, end - start);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << "line " << lines << ": " << text;
        size_t writer = 0;
        while (writer < writers.size() && writers[writer] != match[1].str())
            ++writer;
        ASSERT_LT(writer, writers.size()) << text;
        ASSERT_EQ(std::stoi(match[2].str()), next[writer]++) << text;
        ++lines;
        start = end + 2;
    }
    EXPECT_EQ(lines, kLines * static_cast<int>(writers.size()));
}

} // namespace
