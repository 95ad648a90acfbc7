// How both programs tell what they do: each message as one time-stamped line in a log file that only
// grows, on the console, or both. Process-wide settings decide what is written; no output function
// reports a failure to its caller or stops the program, so a lost line never changes a run's course
// (the maintenance tool asks LogLinesLost at its end).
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

// The three destinations: the application log, the debug log (the maintenance tool only) and the
// console, which gets "\n" and the message. The programs write through Report, below.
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

#endif
