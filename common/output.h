// How both programs tell what they do. Each program's main builds one Output and hands it down to
// every function that reports: nothing about where messages go is kept process-wide.
//
// The channels: the log (one time-stamped line in a file that only grows), the debug log (the same
// file, for the maintenance tool's DEBUG lines), the console, and a message box. No channel reports a
// failure to its caller or stops the program, so a lost line never changes a run's course; the
// maintenance tool reads LinesLost at its end.
#ifndef COMMON_OUTPUT_H
#define COMMON_OUTPUT_H

#include <initializer_list>

#include "common/text.h"

// The width of the buffer a message is formatted into.
enum { kMessageSize = 512 };

// Where a text goes. The console gets "\n" and the text; kConsoleLine also ends the line, for a text
// the console shows before the usage text or as the last word of a run.
enum class Channel { kLog, kDebugLog, kConsole, kConsoleLine };

// A message box: its text and caption, and its icon (OS_MB_ICONERROR or OS_MB_ICONINFORMATION).
struct Dialog {
    const char* text;
    const char* caption;
    unsigned icon;
};

class Output
{
  public:
    // programName and logFileName are what the box about a log that cannot be opened names. Every
    // channel starts switched off, with no log path.
    Output(const char* programName, const char* logFileName);

    // The log writes while the application log or the debug log is on; the debug log while it is on.
    void SetApplicationLog(bool on) { applicationLog_ = on; }
    void SetDebugLog(bool on) { debugLog_ = on; }
    void SetConsole(bool on) { console_ = on; }
    // A path of more than 255 characters cannot be held: the path is then left empty, so every later
    // line ends in the open-failure box.
    void SetLogPath(const char* path);

    // The text as it stands, or formatted printf-style into kMessageSize bytes (cut to fit), to each
    // channel in the order the call names them.
    void Write(std::initializer_list<Channel> channels, const char* text);
    void Format(std::initializer_list<Channel> channels, const char* format, ...) TEXT_PRINTF_FORMAT(3, 4);
    void Log(const char* text) { Write({Channel::kLog}, text); }
    void LogFormat(const char* format, ...) TEXT_PRINTF_FORMAT(2, 3);

    // Logs logText, then shows the box where a person can see it. A job run by a deployment agent runs
    // as a service, in a window station no one sees: a box there is never closed, and the program would
    // wait on it for ever, so there the box is left out and the log holds what it would have said.
    void LogAndShow(const char* logText, const Dialog& dialog);
    void LogAndShow(const Dialog& dialog) { LogAndShow(dialog.text, dialog); }

    // Whether a log line could not be written, for a program whose exit code must tell that its log
    // is incomplete.
    [[nodiscard]] bool LinesLost() const { return linesLost_; }

  private:
    void AppendLogLine(const char* text);
    void ShowOpenFailure() const;
    void Print(const char* text, bool endLine) const;

    const char* programName_;
    const char* logFileName_;
    char logPath_[256];
    bool applicationLog_ = false;
    bool debugLog_ = false;
    bool console_ = false;
    bool linesLost_ = false;
};

#endif
