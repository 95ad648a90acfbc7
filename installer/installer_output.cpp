/*
 * Builds the installer's output with the application log on, and points the log at the Windows
 * directory when that path can be formed.
 */
#include "installer/installer_output.h"

#include "common/directories.h"
#include "common/text.h"

Output MakeInstallerOutput()
{
    Output output("tarsenel", INSTALLER_LOG_NAME);
    output.SetApplicationLog(true);
    char windowsDirectory[256];
    char path[256];
    if (GetWindowsDirectoryPath(windowsDirectory, sizeof windowsDirectory) &&
        JoinPath(path, sizeof path, windowsDirectory, INSTALLER_LOG_NAME))
        output.SetLogPath(path);
    return output;
}
