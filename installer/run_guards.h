// What keeps an installation from running beside another: this installer's and the Windows Installer's.
#ifndef INSTALLER_RUN_GUARDS_H
#define INSTALLER_RUN_GUARDS_H

#include "common/output.h"
#include "platform/os.h"
#include "platform/scoped_handle.h"

// Held for the whole run, in the Global namespace so that a run in any session sees it.
#define INSTALLER_RUN_MUTEX "Global\\tarsenel_kvn4.22.00pf2"

// True, with the mutex in *held, when no other run holds it; false when one does or it cannot be had
// at all, not told apart: going on could run two setups at once.
[[nodiscard]] bool ClaimSingleRun(ScopedKernelHandle* held);

// How long a run waits for the Windows Installer to finish another installation.
const OsDword kWindowsInstallerWaitMs = 5 * 60 * 1000;

// Waits while Global\_MSIExecute exists, checking every second and logging the wait and its end;
// false when still busy after limitMs.
[[nodiscard]] bool WaitForWindowsInstaller(Output& output, OsDword limitMs);

#endif
