// The installer's help: a wide-column text for the dialog and a narrow-column one for the log.
#ifndef INSTALLER_HELP_TEXT_H
#define INSTALLER_HELP_TEXT_H

#include <stddef.h>

enum { kHelpDialogLength = 1195, kHelpLogLength = 1030 };

// Each fills buffer (at least length + 1 bytes) with its text, '~' made a line feed and '@' a tab.
// Returns 0, or -1 when the buffer is too small (it is then left untouched).
int BuildHelpDialogText(char* buffer, size_t size);
int BuildHelpLogText(char* buffer, size_t size);

#endif
