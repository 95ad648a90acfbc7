#include "installer/help_text.h"

#include <string.h>

#include "common/korvane.h"
#include "common/text.h"

// The help as the dialog shows it. Both texts name "nostopservices"; the installer accepts that word
// and "donotstopservices" alike.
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

static int JoinPieces(const char* const* pieces, size_t count, char* buffer, size_t size)
{
    size_t length = 0;
    for (size_t i = 0; i < count; ++i)
        length += strlen(pieces[i]);
    if (length >= size) return -1;
    buffer[0] = 0;
    for (size_t i = 0; i < count; ++i)
        AppendText(buffer, size, pieces[i]);
    for (char* c = buffer; *c; ++c) {
        if (*c == '~') *c = '\n';
        if (*c == '@') *c = '\t';
    }
    return 0;
}

int BuildHelpDialogText(char* buffer, size_t size)
{
    return JoinPieces(kDialogPieces, CountOf(kDialogPieces), buffer, size);
}

int BuildHelpLogText(char* buffer, size_t size) { return JoinPieces(kLogPieces, CountOf(kLogPieces), buffer, size); }
