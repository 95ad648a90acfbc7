// What the unit tests share: a fresh fake machine for every test, readers for the log files, and what
// a run did on the machine as lists of lines.
#ifndef TESTS_UNIT_MACHINE_TEST_H
#define TESTS_UNIT_MACHINE_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fake/fake_os.h"
#include "tests/shared/lines.h"
#include "tests/shared/traced.h"

class MachineTest : public ::testing::Test
{
  protected:
    void SetUp() override { fake::Reset(); }
};

// The lines of a log file on the fake machine, each without its end (CR LF).
std::vector<std::string> FileLines(const std::string& path);

// The messages of a log file: each line without its time stamp ("2006/1/29 18:42:5  - ").
std::vector<std::string> LogMessages(const std::string& path);

// The installer's own log on the fake machine.
const char* const kInstallerLog = "C:\\WINDOWS\\tarsenel_4.22.00pf2.log";

// Whether the installer's log holds the message as a whole line.
bool Logged(const std::string& message);

// The full paths of the programs started, in the order they started.
std::vector<std::string> Programs();

// The service requests made, in order: "stop QRBIPC", "start QRBIPC", ...
std::vector<std::string> Requests();

// The texts of the message boxes shown, in order.
std::vector<std::string> DialogTexts();

// Builds an argument vector for a program's main from the words after the program name.
class Arguments
{
  public:
    Arguments(const char* program, std::vector<std::string> words);
    int argc() const { return static_cast<int>(pointers_.size()) - 1; }
    char** argv() { return pointers_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

#endif
