/*
 * Builds the installer's help text by joining fixed pieces into a caller's buffer, then
 * translating the marker characters in place. Both public builders use the same joiner and differ
 * only in the table they pass. The dialog table holds one help line per piece, while the log table
 * is split wherever a literal runs long. Nothing is written unless the whole text fits, so a
 * failed call leaves the buffer as it was.
 */
#include "installer/help_text.h"

#include <string.h>

#include "common/korvane.h"
#include "common/text.h"

// Word for word as always, typos ("aviod", "PTFW") included, so that what quotes the help still matches.
// '~' is a line feed, '@' a tab. The dialog's "nostopservices" is accepted as well.

// The help as the dialog shows it.
static const char* const kDialogPieces[] = {
    "The following are valid command line parameters:",
    "~~Package For The Web parameters:",
    "~-a  Required by PFTW (Must appear before qxFix parameters)",
    "~-s  Silent PTFW install",
    "~~QX Critical Fix (qxFix) parameters:",
    "~silent                  - Used for installs with no user interface (assumes unattended)",
    "~unattended        - Used for Installs that are unattended but not necessarily silent",
    "~nostopservices     - Used to aviod services from being stopped and restarted during the install",
    "~debug                - Used to turn on higher level of logging",
    "~verbose              - Enable all msi logging",
    "~log=<filename>   - Allows the user to specify alternate log file location",
    "~                             File extension .log will be appended to the filename if left out",
    "~noreboot             - Suppressed reboots requested by installer",
    "~forcereboot         - Forces the system to reboot once the package is finished",
    "~help                     - Display this help message",
    "~~Example:",
    "~~Silent Install with reboot:",
    "~@" PATCH_NAME ".exe -s -a silent forcereboot",
    "~~Silent Install without reboot:",
    "~@" PATCH_NAME ".exe -s -a silent",
    "~~Create  debug log:",
    "~@" PATCH_NAME ".exe -a debug log=msi.log",
    "~~NOTE:@-a must precede all qxFix arguments.",
};

// The help as it goes to the log, with narrower columns.
static const char* const kLogPieces[] = {
    "The following are valid command line parameters:~~Package For The Web parameters:~-a  Required by PFTW "
    "(Must appear before qxFix parameters)~-s  Silent PTFW install~~QX Critical Fix (qxFix) parameters:",
    "~silent        - Used for installs with no user interface (assumes unattended)~unattended    - Used for "
    "Installs that are unattended but not necessarily silent~debug         - Used to turn on higher ",
    "level of logging~verbose       - Enable all msi logging~log=<filename>- Allows the user to specify "
    "alternate log file location~                File extension .log will be appended to the filename if ",
    "left out~noreboot      - Suppressed reboots requested by installer~forcereboot   - Forces the system to "
    "reboot once the package is finished~help          - Display this help message~~Example:~~Silent ",
    "Install with reboot:~@" PATCH_NAME ".exe -s -a silent forcereboot~~Silent Install without reboot:~@" PATCH_NAME
    ".exe -s -a silent~~Create debug log:~@" PATCH_NAME ".exe -a debug log=msi.log~~NOTE:@-a must precede "
    "all qxFix arguments.",
};

// Measures every piece before writing, so a short buffer is never partly filled; the text needs
// length + 1 bytes for its NUL. For example, pieces totalling 10 characters fail with a size of 10
// and succeed with 11.
[[nodiscard]] static bool JoinPieces(const char* const* pieces, size_t count, char* buffer, size_t size)
{
    size_t length = 0;
    for (size_t i = 0; i < count; ++i)
        length += strlen(pieces[i]);
    if (length >= size) return false;
    // Emptied first so the appends start at the beginning, not after whatever the buffer held.
    buffer[0] = 0;
    for (size_t i = 0; i < count; ++i)
        (void)AppendText(buffer, size, pieces[i]); // the length was checked above
    // Each marker is one byte replaced by one byte, so the length checked above still holds and
    // one pass is enough.
    for (char* c = buffer; *c; ++c) {
        if (*c == '~') *c = '\n';
        if (*c == '@') *c = '\t';
    }
    return true;
}

bool BuildHelpDialogText(char* buffer, size_t size)
{
    // Takes the piece count from the table itself, so adding a piece needs no other change here.
    return JoinPieces(kDialogPieces, CountOf(kDialogPieces), buffer, size);
}

// Same contract as the dialog builder, with the narrower log columns.
bool BuildHelpLogText(char* buffer, size_t size) { return JoinPieces(kLogPieces, CountOf(kLogPieces), buffer, size); }
