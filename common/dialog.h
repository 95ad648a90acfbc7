// The one way both programs show a dialog: a message box with no owner window and the OK button, but
// only where a person can see it. A job run by a deployment agent runs as a service, in a window
// station no one sees (on Windows Vista and later, in session 0): a message box there is never
// closed, and the program would wait on it for ever.
#ifndef COMMON_DIALOG_H
#define COMMON_DIALOG_H

// Shows text under caption with the icon (OS_MB_ICONERROR or OS_MB_ICONINFORMATION) and returns true
// once it is closed; or, where no one can see it, shows nothing and returns false at once. Either way
// the caller goes on as after OK, the only button. A caller whose log does not get the text anyway
// logs it when nothing was shown.
bool ShowDialog(const char* text, const char* caption, unsigned icon);

#endif
