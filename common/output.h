// How both programs report: each main builds one Output and hands it down, so nothing about where
// messages go is process-wide. No channel (the log, the debug log in the same file, the console, a
// box) reports a failure or stops the program, so a lost line never changes a run's course.
#ifndef COMMON_OUTPUT_H
#define COMMON_OUTPUT_H

#include <initializer_list>

#include "common/text.h"

// The width of the buffer a message is formatted into.
enum { kMessageSize = 512 };

// The console gets "\n" then the text; kConsoleLine also ends the line (before the usage, or at the end).
enum class Channel { kLog, kDebugLog, kConsole, kConsoleLine };

// A message box; icon is OS_MB_ICONERROR or OS_MB_ICONINFORMATION.
struct Dialog {
    const char* text;
    const char* caption;
    unsigned icon;
};

class Output
{
  public:
    // The names the box about an unopenable log shows. Every channel starts off, with no log path.
    Output(const char* programName, const char* logFileName);

    // kLog writes while either log is on, kDebugLog only while the debug log is.
    void SetApplicationLog(bool on) { applicationLog_ = on; }
    void SetDebugLog(bool on) { debugLog_ = on; }
    void SetConsole(bool on) { console_ = on; }
    // A path over 255 characters leaves it empty: every later line ends in the open-failure box.
    void SetLogPath(const char* path);

    // To each channel in the order named; Format cuts its text to kMessageSize bytes.
    void Write(std::initializer_list<Channel> channels, const char* text);
    void Format(std::initializer_list<Channel> channels, const char* format, ...) TEXT_PRINTF_FORMAT(3, 4);
    void Log(const char* text) { Write({Channel::kLog}, text); }
    void LogFormat(const char* format, ...) TEXT_PRINTF_FORMAT(2, 3);

    // Logs logText, then shows the box only where a person can see it: under a deployment agent's
    // service no one would close it, and the program would wait for ever.
    void LogAndShow(const char* logText, const Dialog& dialog);
    void LogAndShow(const Dialog& dialog) { LogAndShow(dialog.text, dialog); }

    // Whether a log line was lost, for an exit code that must tell the log is incomplete.
    [[nodiscard]] bool LinesLost() const { return linesLost_; }

  private:
    void FormatV(std::initializer_list<Channel> channels, const char* format, va_list arguments)
        TEXT_PRINTF_FORMAT(3, 0);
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
