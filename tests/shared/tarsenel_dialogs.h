// The installer's command-line dialogs, word for word, as its tests expect them.
#ifndef TESTS_SHARED_TARSENEL_DIALOGS_H
#define TESTS_SHARED_TARSENEL_DIALOGS_H

inline const char kParametersCaption[] = "QX Critical Fix (qxFix) Command Line Parameters";
inline const char kInvalidParameters[] =
    "Invalid command line parameters, the QX Critical Fix did not install.  Please try again.";
inline const char kRebootConflict[] =
    "Invalid command line parameters - multiple reboot parameters specified, the QX Critical Fix did not "
    "install.  Please try again.";

#endif
