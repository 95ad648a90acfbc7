#include "common/output.h"

#include <string.h>

#include "common/dialog.h"
#include "common/directories.h"
#include "common/korvane.h"
#include "common/text.h"
#include "platform/os.h"

OutputSettings g_outputSettings;

// Set when a log line could not be written; the output functions themselves never report it.
static bool s_logLinesLost;

static const char kInstallerLogName[] = "tarsenel_" PATCH_VERSION ".log";

void UseInstallerOutputSettings()
{
    memset(&g_outputSettings, 0, sizeof g_outputSettings);
    s_logLinesLost = false;
    g_outputSettings.applicationLogging = 1;
    g_outputSettings.logPathFromWindir = 1;
    g_outputSettings.programName = "tarsenel";
    g_outputSettings.logFileName = kInstallerLogName;
}

void UseMaintenanceOutputSettings()
{
    memset(&g_outputSettings, 0, sizeof g_outputSettings);
    s_logLinesLost = false;
    g_outputSettings.console = 1;
    g_outputSettings.programName = "velbrin";
    g_outputSettings.logFileName = "velbrin.log";
}

void SetLogPath(const char* path)
{
    if (!CopyText(g_outputSettings.logPath, sizeof g_outputSettings.logPath, path)) g_outputSettings.logPath[0] = 0;
}

// The installer's log path: the Windows directory, a backslash and the log's name. A path that does
// not fit the buffer is left empty, which no open accepts.
static void FormInstallerLogPath()
{
    char windowsDirectory[sizeof g_outputSettings.logPath];
    char* path = g_outputSettings.logPath;
    if (!GetWindowsDirectoryPath(windowsDirectory, sizeof windowsDirectory) ||
        !JoinPath(path, sizeof g_outputSettings.logPath, windowsDirectory, kInstallerLogName))
        path[0] = 0;
}

// Where no one can see the box, there is nowhere to put its text: the log is what failed. The line
// is lost either way, and the program goes on.
static void ReportOpenFailure()
{
    char message[kMessageSize];
    FormatText(message, sizeof message,
               "The %s application has encountered a problem opening the log file %s. Please contact your "
               "local Administrator or Zentrik technical support for further assistance with this error.",
               g_outputSettings.programName, g_outputSettings.logFileName);
    ShowDialog(message, "Application Execution Error", OS_MB_ICONERROR);
}

// The longest log line, its CR LF included. The longest message the programs write (the help text,
// about 1070 bytes once its line breaks are CR LF) fits with room to spare; a longer one is cut.
enum { kLogLineSize = 4096 };

// Composes "<time stamp> - <message>" and its line end as the C runtime's text mode writes them:
// every line break of the message, and the one that ends the line, become CR LF. Returns the length.
static size_t ComposeLogLine(const char* message, char* line, size_t size)
{
    OsSystemTime now;
    OsGetLocalTime(&now);
    // %-2d: the second left-justified in two places ("18:42:5  - "), which scripts that read the log rely on.
    FormatText(line, size, "%d/%d/%d %d:%d:%-2d - ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
               now.wSecond);
    size_t length = strlen(line);
    const size_t room = size - 2; // the CR LF that ends the line always fits
    for (const char* c = message; *c && length < room; ++c) {
        if (*c == '\n') {
            if (length + 2 > room) break;
            line[length++] = '\r';
        }
        line[length++] = *c;
    }
    line[length++] = '\r';
    line[length++] = '\n';
    return length;
}

// Appends one time-stamped line with a single write, so that a line from another run writing the same
// log at the same time can come before or after it, but never inside it.
static void AppendLogLine(const char* message)
{
    char line[kLogLineSize];
    size_t length = ComposeLogLine(message, line, sizeof line);
    if (g_outputSettings.logPath[0] == 0 || !OsAppendToFile(g_outputSettings.logPath, line, length)) {
        s_logLinesLost = true;
        ReportOpenFailure();
    }
}

bool LogLinesLost() { return s_logLinesLost; }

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

// The console copy of a "Line" target: the message and a line break.
static void PrintLine(const char* message)
{
    char line[kMessageSize + 1];
    FormatText(line, sizeof line, "%s\n", message);
    PrintMessage(line);
}

void Report(MessageTarget target, const char* text)
{
    switch (target) {
    case kToLog:
        WriteLog(text);
        break;
    case kToDebugLog:
        WriteDebugLog(text);
        break;
    case kToConsole:
        PrintMessage(text);
        break;
    case kToConsoleThenLog:
        PrintMessage(text);
        WriteLog(text);
        break;
    case kToLogThenConsole:
        WriteLog(text);
        PrintMessage(text);
        break;
    case kToConsoleLineThenLog:
        PrintLine(text);
        WriteLog(text);
        break;
    case kToLogThenConsoleLine:
        WriteLog(text);
        PrintLine(text);
        break;
    }
}

void ReportFormat(MessageTarget target, const char* format, ...)
{
    char message[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    FormatTextV(message, sizeof message, format, arguments);
    va_end(arguments);
    Report(target, message);
}
