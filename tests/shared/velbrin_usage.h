// The maintenance tool's usage text, byte for byte, as its tests expect it.
#ifndef TESTS_SHARED_VELBRIN_USAGE_H
#define TESTS_SHARED_VELBRIN_USAGE_H

inline const char kVelbrinUsage[] =
    "\nvelbrin.exe is a commandline utility to list Zentrik Korvane qxFixes\n                 installed"
    "\n\nvelbrin.exe SILENT LOG=<logfile.log> DEBUG LIST"
    "\n\nValid parameters:"
    "\n\n  SILENT - Do not display progress to the screen"
    "\n  LOG=   - Log application messages to specified log file"
    "\n  DEBUG  - Log debug messages"
    "\n  LIST   - List the Korvane patches installed"
    "\n\nExample:"
    "\n\n  Log application and debug messages to the file C:\\fixlist.log when listing\n  the qxfixes installed"
    "\n\n    velbrin.exe \"LOG=C:\\Test Log\\clean.log\" DEBUG LIST\n";

#endif
