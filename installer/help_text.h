// The installer's help: wide columns for the dialog, narrow for the log.
#ifndef INSTALLER_HELP_TEXT_H
#define INSTALLER_HELP_TEXT_H

#include <stddef.h>

enum { kHelpDialogLength = 1195, kHelpLogLength = 1030 };

// Each fills buffer (at least length + 1 bytes); false, and untouched, when it is smaller.
[[nodiscard]] bool BuildHelpDialogText(char* buffer, size_t size);
[[nodiscard]] bool BuildHelpLogText(char* buffer, size_t size);

#endif
