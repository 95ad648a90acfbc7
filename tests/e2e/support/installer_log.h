// The installer's log in the prefix, where every run of tarsenel.exe (and the installer driver) writes
// it: the Windows directory.
#ifndef TESTS_E2E_SUPPORT_INSTALLER_LOG_H
#define TESTS_E2E_SUPPORT_INSTALLER_LOG_H

#include <string>
#include <vector>

namespace e2e
{

const char kInstallerLog[] = "C:\\windows\\tarsenel_4.22.00pf2.log";

// The log's messages, each without its time stamp; none when there is no log.
std::vector<std::string> InstallerLogMessages();

// Whether the log holds the message as a whole line.
bool Logged(const std::string& message);

} // namespace e2e

#endif
