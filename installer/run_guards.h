// What keeps an installation from running beside another one: this installer's own single run on the
// machine, and the Windows Installer's one installation at a time.
#ifndef INSTALLER_RUN_GUARDS_H
#define INSTALLER_RUN_GUARDS_H

#include "common/output.h"
#include "platform/os.h"
#include "platform/scoped_handle.h"

// The mutex that one run of the installer holds for its whole length, in the Global namespace so that
// a run in any session sees it.
#define INSTALLER_RUN_MUTEX "Global\\tarsenel_kvn4.22.00pf2"

// Claims the machine for this run: true, with the mutex in *held, when no other run of the installer
// holds it; false when one does (or the mutex cannot be had at all, which is not told apart: going on
// could run two setups at once).
[[nodiscard]] bool ClaimSingleRun(ScopedKernelHandle* held);

// How long a run waits for the Windows Installer to finish another installation.
const OsDword kWindowsInstallerWaitMs = 5 * 60 * 1000;

// Waits, checking once a second, while the Windows Installer runs another installation (its mutex
// Global\_MSIExecute exists), logging that it waits and when it goes on. True once it is free; false
// when it is still busy after limitMs.
[[nodiscard]] bool WaitForWindowsInstaller(Output& output, OsDword limitMs);

#endif
