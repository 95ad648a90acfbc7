// The files replaced on the machine types that need it.
#ifndef INSTALLER_MACHINE_TYPE_FILES_H
#define INSTALLER_MACHINE_TYPE_FILES_H

// Whether the machine type is one of the nine that get their own files (compared whole, with case).
bool IsListedMachineType(const char* machineType);

// On a listed machine type, schedules <root>\Data\Health.dat for deletion at the next start of
// Windows and copies <current directory>\cimom\bin\<machine type>\qpmreg.ini over
// <root>\cimom\bin\qpmreg.ini, logging a step that fails. Returns -1 when either failed, else 0.
int ReplaceMachineTypeFiles(const char* machineType, const char* root);

#endif
