/*
 * Reads the prefix's installer log with its time stamps stripped and looks for whole-line messages
 * in it.
 */
#include "tests/e2e/support/installer_log.h"

#include "tests/e2e/support/wine.h"
#include "tests/shared/lines.h"

namespace e2e
{

std::vector<std::string> InstallerLogMessages() { return Lines(HostPath(kInstallerLog), true); }

bool Logged(const std::string& message) { return Holds(InstallerLogMessages(), message); }

} // namespace e2e
