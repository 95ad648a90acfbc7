#include "common/output.h"

#include <string.h>

#include "common/text.h"
#include "platform/os.h"

OutputSettings g_outputSettings;

static const char kInstallerLogName[] = "tarsenel_4.22.00pf2.log";

void UseInstallerOutputSettings()
{
    memset(&g_outputSettings, 0, sizeof g_outputSettings);
    g_outputSettings.applicationLogging = 1;
    g_outputSettings.logPathFromWindir = 1;
    g_outputSettings.programName = "tarsenel";
    g_outputSettings.logFileName = kInstallerLogName;
}

void UseMaintenanceOutputSettings()
{
    memset(&g_outputSettings, 0, sizeof g_outputSettings);
    g_outputSettings.console = 1;
    g_outputSettings.programName = "velbrin";
    g_outputSettings.logFileName = "velbrin.log";
}

void SetLogPath(const char* path)
{
    if (CopyText(g_outputSettings.logPath, sizeof g_outputSettings.logPath, path) != 0) g_outputSettings.logPath[0] = 0;
}

// The installer's log path: the Windows directory, a backslash and the log's name. A path that does
// not fit the buffer is left empty, which no open accepts.
static void FormInstallerLogPath()
{
    char* path = g_outputSettings.logPath;
    const OsDword size = sizeof g_outputSettings.logPath;
    OsDword needed = OsExpandEnvironmentStrings("%windir%", path, size);
    if (needed == 0 || needed > size || AppendText(path, size, "\\") != 0 ||
        AppendText(path, size, kInstallerLogName) != 0)
        path[0] = 0;
}

static void ReportOpenFailure()
{
    char message[512];
    FormatText(message, sizeof message,
               "The %s application has encountered a problem opening the log file %s. Please contact your "
               "local Administrator or Zentrik technical support for further assistance with this error.",
               g_outputSettings.programName, g_outputSettings.logFileName);
    OsMessageBox(NULL, message, "Application Execution Error", OS_MB_OK | OS_MB_ICONERROR);
}

// Opens the log, writes one time-stamped line and closes it again.
static void AppendLogLine(const char* message)
{
    OsFile file = g_outputSettings.logPath[0] ? OsFileOpen(g_outputSettings.logPath, "a+") : NULL;
    if (file == NULL) {
        ReportOpenFailure();
        return;
    }
    OsSystemTime now;
    OsGetLocalTime(&now);
    char stamp[64];
    FormatText(stamp, sizeof stamp, "%d/%d/%d %d:%d:%-2d - ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
               now.wSecond);
    OsFileWrite(file, stamp, strlen(stamp));
    OsFileWrite(file, message, strlen(message));
    OsFileWrite(file, "\n", 1);
    OsFileClose(file);
}

void WriteLog(const char* message)
{
    if (g_outputSettings.logPathFromWindir) FormInstallerLogPath();
    if (g_outputSettings.applicationLogging <= 0 && g_outputSettings.debugLogging <= 0) return;
    AppendLogLine(message);
}

void WriteDebugLog(const char* message)
{
    if (g_outputSettings.debugLogging <= 0) return;
    AppendLogLine(message);
}

void PrintMessage(const char* message)
{
    if (g_outputSettings.console <= 0) return;
    OsWriteStdout("\n", 1);
    OsWriteStdout(message, strlen(message));
}
