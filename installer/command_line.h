// The installer's first phase: its command-line words, the Windows Installer log path, the help,
// and the run options with their Windows Installer argument text.
#ifndef INSTALLER_COMMAND_LINE_H
#define INSTALLER_COMMAND_LINE_H

#include <stddef.h>

#include "installer/install_options.h"

enum { kMaxArgumentLength = 259 };

// The position (1 to argc-1) of the first argument equal to word, letter case ignored; 0 when none
// is (always 0 when argc is 1 or less).
int FindArgument(char* argv[], int argc, const char* word);

// Builds the Windows Installer log path from the text after "log=" (already lower case) and the
// Windows directory: a drive keeps the value whole; a directory goes to the root of the Windows
// drive (or stays a network or one-letter relative path); a bare name goes into the Windows
// directory; nothing gives the default name there; ".log" is added to a value with no extension
// unless the path holds ".log" already. Returns 0, or -1 when the path does not fit path (size bytes).
int BuildMsiLogPath(const char* value, const char* windowsDirectory, char* path, size_t size);

// The log path as it goes into msiArguments: as it is, or, when it holds a blank, in backslash-quotes
// (the setup program passes what follows /V on to the Windows Installer). Returns 0, or -1 when it
// does not fit argument (size bytes).
int QuoteMsiLogPath(const char* path, char* argument, size_t size);

// Runs the phase: checks the words, chooses the log path, shows the help, settles the options and
// logs them. Returns 0 when the run goes on with options filled, or the exit code (1) when it ends
// here: an invalid command line, a reboot conflict or help.
int RunCommandLinePhase(int argc, char* argv[], InstallOptions* options);

// The Windows Installer log path that the last RunCommandLinePhase chose.
const char* MsiLogPath();

#endif
