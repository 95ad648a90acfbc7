#include "common/output.h"

#include <string.h>

#include "common/text.h"
#include "platform/os.h"

Output::Output(const char* programName, const char* logFileName)
    : programName_(programName), logFileName_(logFileName), logPath_{}
{
}

void Output::SetLogPath(const char* path)
{
    if (!CopyText(logPath_, sizeof logPath_, path)) logPath_[0] = 0;
}

// Shown only where someone can see it: the log is what failed, so there is nowhere else to put it.
void Output::ShowOpenFailure() const
{
    if (!OsCanShowDialog()) return;
    char message[kMessageSize];
    (void)FormatText(message, sizeof message, // the names are short: it always fits
               "The %s application has encountered a problem opening the log file %s. Please contact your "
               "local Administrator or Zentrik technical support for further assistance with this error.",
               programName_, logFileName_);
    (void)OsMessageBox(nullptr, message, "Application Execution Error", OS_MB_OK | OS_MB_ICONERROR); // OK only
}

// The longest log line, its CR LF included. The longest message the programs write (the help text,
// about 1070 bytes once its line breaks are CR LF) fits with room to spare; a longer one is cut.
enum { kLogLineSize = 4096 };

// Composes "<time stamp> - <message>" and its line end as the C runtime's text mode writes them:
// every line break of the message, and the one that ends the line, become CR LF. Returns the length.
[[nodiscard]] static size_t ComposeLogLine(const char* message, char* line, size_t size)
{
    OsSystemTime now;
    OsGetLocalTime(&now);
    // Seconds below ten padded on the right ("18:42:5  - "): every log ever written looks so, and
    // whatever reads the logs expects it.
    (void)FormatText(line, size, "%d/%d/%d %d:%d:%-2d - ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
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
void Output::AppendLogLine(const char* text)
{
    char line[kLogLineSize];
    size_t length = ComposeLogLine(text, line, sizeof line);
    if (logPath_[0] == 0 || !OsAppendToFile(logPath_, line, length)) {
        linesLost_ = true;
        ShowOpenFailure();
    }
}

void Output::Print(const char* text, bool endLine) const
{
    if (!console_) return;
    OsWriteStdout("\n", 1);
    if (!endLine) {
        OsWriteStdout(text, strlen(text));
        return;
    }
    char line[kMessageSize + 1];
    (void)FormatText(line, sizeof line, "%s\n", text); // a message is at most kMessageSize
    OsWriteStdout(line, strlen(line));
}

void Output::Write(std::initializer_list<Channel> channels, const char* text)
{
    for (Channel channel : channels) {
        switch (channel) {
        case Channel::kLog:
            if (applicationLog_ || debugLog_) AppendLogLine(text);
            break;
        case Channel::kDebugLog:
            if (debugLog_) AppendLogLine(text);
            break;
        case Channel::kConsole:
            Print(text, false);
            break;
        case Channel::kConsoleLine:
            Print(text, true);
            break;
        }
    }
}

void Output::Format(std::initializer_list<Channel> channels, const char* format, ...)
{
    char message[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    (void)FormatTextV(message, sizeof message, format, arguments); // cut to fit: still worth telling
    va_end(arguments);
    Write(channels, message);
}

void Output::LogFormat(const char* format, ...)
{
    char message[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    (void)FormatTextV(message, sizeof message, format, arguments); // cut to fit: still worth telling
    va_end(arguments);
    Log(message);
}

void Output::LogAndShow(const char* logText, const Dialog& dialog)
{
    Log(logText);
    // The box has one button, OK: however it closes, the program goes on.
    if (OsCanShowDialog()) (void)OsMessageBox(nullptr, dialog.text, dialog.caption, OS_MB_OK | dialog.icon);
}
