// The log file and console output of both programs.
//
// Each message goes as one time-stamped line to a log file that only grows, through WriteLog (the
// application log) or WriteDebugLog (the debug log, maintenance tool only); PrintMessage puts a
// message on standard output. Process-wide settings decide what is written; none of these functions
// reports a failure to its caller or stops the program.
#ifndef COMMON_OUTPUT_H
#define COMMON_OUTPUT_H

#include "common/text.h"

// The width of the buffer a message is formatted into.
enum { kMessageSize = 512 };

struct OutputSettings {
    char logPath[256];       // the log file; formed anew on every WriteLog when logPathFromWindir
    int applicationLogging;  // WriteLog writes while > 0
    int debugLogging;        // WriteLog and WriteDebugLog write while > 0
    int console;             // PrintMessage prints while > 0
    int logPathFromWindir;   // the installer's log lives in the Windows directory
    const char* programName; // named in the open-failure message
    const char* logFileName; // named in the open-failure message
};

extern OutputSettings g_outputSettings;

// The settings each program starts with.
void UseInstallerOutputSettings();   // tarsenel: always logs, to %windir%\tarsenel_4.22.00pf2.log
void UseMaintenanceOutputSettings(); // velbrin: console on, logs off, no path

// Sets the maintenance tool's log file path. A path of more than 255 characters cannot be held: the
// path is then left empty, so every later line ends in the open-failure message box.
void SetLogPath(const char* path);

void WriteLog(const char* message);
void WriteDebugLog(const char* message);
void PrintMessage(const char* message);

// Where a message goes: the application log, the debug log, the console, or the console and the
// application log in the order named. A "Line" console copy ends its own line, for a message that the
// console shows before the usage text or as the last word of a run.
enum MessageTarget {
    kToLog,
    kToDebugLog,
    kToConsole,
    kToConsoleThenLog,
    kToLogThenConsole,
    kToConsoleLineThenLog,
    kToLogThenConsoleLine,
};

// The way the programs write a message: the text as it stands, or formatted printf-style into
// kMessageSize bytes (cut to fit), to the target's destinations in its order.
void Report(MessageTarget target, const char* text);
void ReportFormat(MessageTarget target, const char* format, ...) TEXT_PRINTF_FORMAT(2, 3);

// Whether a line of WriteLog or WriteDebugLog could not be written since UseInstallerOutputSettings or
// UseMaintenanceOutputSettings, for a program whose exit code must tell that its log is incomplete.
bool LogLinesLost();

// A message for both the console and the application log, in the order its caller's messages take:
// console first (listings, service stops) or log first (removals).
void PrintAndLog(const char* message);
void LogAndPrint(const char* message);

// WriteLog and WriteDebugLog of a message formatted printf-style into kMessageSize bytes (cut to fit).
void WriteLogFormat(const char* format, ...) TEXT_PRINTF_FORMAT(1, 2);
void WriteDebugLogFormat(const char* format, ...) TEXT_PRINTF_FORMAT(1, 2);

// The same for any writer, such as one that puts a message on the console and in the log.
void WriteFormatted(void (*write)(const char* message), const char* format, ...) TEXT_PRINTF_FORMAT(2, 3);

#endif
