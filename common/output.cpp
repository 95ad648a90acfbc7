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

// The one place a box is shown, and only where a person can see it. OK is its only button: however it
// closes, the run goes on.
static void ShowBox(const Dialog& dialog)
{
    if (OsCanShowDialog()) (void)OsMessageBox(nullptr, dialog.text, dialog.caption, OS_MB_OK | dialog.icon);
}

// The log itself failed, so a box is the only place left.
void Output::ShowOpenFailure() const
{
    char message[kMessageSize];
    (void)FormatText(message, sizeof message, // the names are short: it always fits
                     "The %s application has encountered a problem opening the log file %s. Please contact your "
                     "local Administrator or Zentrik technical support for further assistance with this error.",
                     programName_, logFileName_);
    ShowBox(Dialog{message, "Application Execution Error", OS_MB_ICONERROR});
}

// With its CR LF. The longest message, the help text (about 1070 bytes with CR LF), fits; longer is cut.
enum { kLogLineSize = 4096 };

// "<time stamp> - <message>", every line break CR LF as C text mode writes it. Returns the length.
[[nodiscard]] static size_t ComposeLogLine(const char* message, char* line, size_t size)
{
    OsSystemTime now;
    OsGetLocalTime(&now);
    // Seconds below ten padded on the right ("18:42:5  - "), as every log so far and its readers have it.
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

// One write per line, so that another run appending to the same log never lands inside it.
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

void Output::FormatV(std::initializer_list<Channel> channels, const char* format, va_list arguments)
{
    char message[kMessageSize];
    (void)FormatTextV(message, sizeof message, format, arguments); // cut to fit: still worth telling
    Write(channels, message);
}

void Output::Format(std::initializer_list<Channel> channels, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatV(channels, format, arguments);
    va_end(arguments);
}

void Output::LogFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatV({Channel::kLog}, format, arguments);
    va_end(arguments);
}

void Output::LogAndShow(const char* logText, const Dialog& dialog)
{
    Log(logText);
    ShowBox(dialog);
}
