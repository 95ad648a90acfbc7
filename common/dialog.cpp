/*
 * Shows the message box only where OsCanShowDialog allows; otherwise returns false.
 */
#include "common/dialog.h"

#include "platform/os.h"

bool ShowDialog(const char* text, const char* caption, unsigned icon)
{
    if (!OsCanShowDialog()) return false;
    OsMessageBox(nullptr, text, caption, OS_MB_OK | icon);
    return true;
}
