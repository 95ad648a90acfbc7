// The installer's help, which its help words show: a wide-column text for the dialog and a
// narrow-column one for the log.
#ifndef INSTALLER_HELP_TEXT_H
#define INSTALLER_HELP_TEXT_H

#include <stddef.h>

enum { kHelpDialogLength = 1195, kHelpLogLength = 1030 };

// Each fills buffer (at least length + 1 bytes) with its text. Returns false when the buffer is too
// small (it is then left untouched).
[[nodiscard]] bool BuildHelpDialogText(char* buffer, size_t size);
[[nodiscard]] bool BuildHelpLogText(char* buffer, size_t size);

#endif
