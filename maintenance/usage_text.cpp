#include "maintenance/usage_text.h"

#include <string.h>

#include "platform/os.h"

// Word for word as always, blanks, <logfile.log> and lower-case qxfixes included: administrators' notes
// and scripts quote it. It teaches an inventory's words only: REMOVE is for those told of it.
static const char* const kUsagePieces[] = {
    "\nvelbrin.exe is a commandline utility to list Zentrik Korvane qxFixes\n                 installed",
    "\n\nvelbrin.exe SILENT LOG=<logfile.log> DEBUG LIST",
    "\n\nValid parameters:",
    "\n\n  SILENT - Do not display progress to the screen",
    "\n  LOG=   - Log application messages to specified log file",
    "\n  DEBUG  - Log debug messages",
    "\n  LIST   - List the Korvane patches installed",
    "\n\nExample:",
    "\n\n  Log application and debug messages to the file C:\\fixlist.log when listing\n  the qxfixes installed",
    "\n\n    velbrin.exe \"LOG=C:\\Test Log\\clean.log\" DEBUG LIST\n",
};

void PrintUsage()
{
    for (const char* piece : kUsagePieces)
        OsWriteStdout(piece, strlen(piece));
}
