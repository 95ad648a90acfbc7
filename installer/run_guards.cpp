#include "installer/run_guards.h"

#include <utility>

static const char kWindowsInstallerMutex[] = "Global\\_MSIExecute";
static const OsDword kCheckEveryMs = 1000;

bool ClaimSingleRun(ScopedKernelHandle* held)
{
    ScopedKernelHandle mutex(OsCreateMutex(INSTALLER_RUN_MUTEX));
    // Read before anything else can change it: it tells a mutex made now from one that was there.
    OsDword error = OsGetLastError();
    if (!mutex.IsValid() || error == OS_ERROR_ALREADY_EXISTS) return false;
    *held = std::move(mutex);
    return true;
}

// A mutex that cannot be opened but for its absence (access denied: another account's) exists.
[[nodiscard]] static bool IsWindowsInstallerBusy()
{
    ScopedKernelHandle mutex(OsOpenMutex(kWindowsInstallerMutex));
    return mutex.IsValid() || OsGetLastError() != OS_ERROR_FILE_NOT_FOUND;
}

bool WaitForWindowsInstaller(Output& output, OsDword limitMs)
{
    if (!IsWindowsInstallerBusy()) return true;
    output.LogFormat(
        "The Windows Installer is busy with another installation; waiting up to %lu minutes for it to finish",
        static_cast<unsigned long>(limitMs / 60000));
    OsDword start = OsGetTickCount();
    for (;;) {
        OsSleep(kCheckEveryMs);
        if (!IsWindowsInstallerBusy()) {
            output.Log("The Windows Installer is free; the installation goes on");
            return true;
        }
        // Unsigned arithmetic: right across the wrap of the tick count too.
        if (OsGetTickCount() - start >= limitMs) return false;
    }
}
