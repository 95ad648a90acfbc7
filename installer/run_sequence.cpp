#include "installer/run_sequence.h"

#include <string.h>

#include "common/child_process.h"
#include "common/directories.h"
#include "common/guid_text.h"
#include "common/korvane.h"
#include "common/output.h"
#include "common/text.h"
#include "common/windows_installer.h"
#include "installer/machine_type_files.h"
#include "installer/process_runner.h"
#include "installer/registry_reader.h"
#include "installer/run_guards.h"
#include "installer/service_control.h"
#include "installer/wmi/hardware_identity.h"
#include "platform/os.h"

static const char kCaption[] = PATCH_CAPTION;
static const char kPriorFixProductCode[] = "{5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8}";
static const char kPatchKey[] = PATCHES_NODE PATCH_NAME;
static const char kPatchFailed[] = "ERROR: Installation of " PATCH_NAME " patch failed.";
static const char kExtraFixProgram[] = "QF51730b.exe";

// 80, so that the paths built on it stay well inside their 256-byte buffers, whatever file name follows.
static const OsDword kShortRootSize = 80;

namespace
{

// One of the product's services, and the name its messages give it.
struct ProductService {
    const char* name;
    const char* title;
};

// The services that accepted this run's stop; not one found stopped or not installed.
struct ServicesStopped {
    bool support;
    bool server;
};

} // namespace

static const ProductService kSupportService = {"QRBIPC", "Support"};
static const ProductService kServerService = {"QRBSERVER", "Server"};

// In a dialog only in an interactive run; in the log always.
static void ReportFailure(Output& output, const InstallOptions* options, const char* text)
{
    if (IsInteractive(options))
        output.LogAndShow(Dialog{text, kCaption, OS_MB_ICONERROR});
    else
        output.Log(text);
}

// For RunSucceeded: no exit code counts as success beyond the Windows Installer's own.
static const OsDword kNoOtherSuccess = 0;

// True when it ran and ended with a Windows Installer success code or alsoSuccess; *exitCode gets the
// code. A failed program is logged with it; RunProcess has reported one that did not start.
[[nodiscard]] static bool RunSucceeded(Output& output, const char* command, CommandPlace place, OsDword alsoSuccess,
                                       OsDword* exitCode)
{
    *exitCode = kExitCodeUnknown;
    if (!RunProcess(output, command, place, exitCode)) return false;
    if (IsInstallerSuccess(*exitCode) || (alsoSuccess != kNoOtherSuccess && *exitCode == alsoSuccess)) return true;
    char program[128];
    ProgramFileName(command, program, sizeof program);
    output.LogFormat("%s failed with exit code %lu", program, static_cast<unsigned long>(*exitCode));
    return false;
}

// The root and its short form for file paths (the long root when none can be had). An empty Root is
// no root: no path may be built on it.
[[nodiscard]] static bool ReadProductRoot(Output& output, char* productRoot, size_t rootSize, char* shortRoot,
                                          size_t shortSize)
{
    if (ReadRegistryString(OS_HKEY_LOCAL_MACHINE, PRODUCT_KEY, "Root", productRoot, rootSize) != OS_ERROR_SUCCESS ||
        productRoot[0] == 0) {
        output.Log("Failed to find Korvane root directory");
        return false;
    }
    output.LogFormat("Zentrik Korvane root directory: %s", productRoot);
    OsDword length = OsGetShortPathName(productRoot, shortRoot, kShortRootSize);
    // The caller sizes both buffers alike, so the long root fits.
    if (length == 0 || length >= kShortRootSize || length >= shortSize)
        (void)CopyText(shortRoot, shortSize, productRoot);
    return true;
}

// Below HKEY_LOCAL_MACHINE, whatever the value holds.
[[nodiscard]] static bool IsPresent(const char* key, const char* value)
{
    return IsRegistryValuePresent(OS_HKEY_LOCAL_MACHINE, key, value);
}

// Only this version takes the patch; refused in every mode, as another version would be damaged.
[[nodiscard]] static bool IsProductVersionAccepted(Output& output)
{
    char version[16];
    char message[kMessageSize];
    if (ReadRegistryString(OS_HKEY_LOCAL_MACHINE, PRODUCT_KEY, "Version", version, sizeof version) !=
            OS_ERROR_SUCCESS ||
        version[0] == 0) {
        (void)CopyText(message, sizeof message, // fixed text, shorter than the buffer
                       "ERROR: The upgrade patch cannot be installed because Korvane " PRODUCT_VERSION
                       " is missing.  Installation aborted.");
    } else {
        output.LogFormat("Current Version: %s", version);
        if (strcmp(version, PRODUCT_VERSION) == 0) return true;
        (void)FormatText(message, sizeof message, // a version of 15 characters at most: it fits
                         "ERROR: This patch updates Korvane " PRODUCT_VERSION
                         " and you have Korvane %s installed.  Please "
                         "verify that you have the correct upgrade patch.  Installation aborted.",
                         version);
    }
    output.LogAndShow(Dialog{message, kCaption, OS_MB_ICONERROR});
    return false;
}

// Recorded by the Windows Installer in its UserData tree, under the packed product code.
[[nodiscard]] static bool IsPriorFixInstalled()
{
    char packed[kPackedGuidLength + 1];
    char caInstallPropertiesKey[256];
    PackGuid(kPriorFixProductCode, packed, sizeof packed);
    (void)FormatText(caInstallPropertiesKey, sizeof caInstallPropertiesKey, // fixed lengths: it fits
                     INSTALLER_USER_DATA_PATH INSTALLER_MACHINE_ACCOUNT "\\Products\\%s\\InstallProperties", packed);
    // Also the bare product-code key below HKLM, which Windows never makes: the fix's installers look there.
    return IsRegistryValuePresent(OS_HKEY_LOCAL_MACHINE, kPriorFixProductCode, "LocalPackage") ||
           IsRegistryValuePresent(OS_HKEY_LOCAL_MACHINE, caInstallPropertiesKey, "LocalPackage", kNativeView);
}

// With no restart mid-run: the setup's reboot property decides at the end. "Product not installed"
// means nothing was left to remove. False when not removed; *exitCode is then the removal's, or
// kExitCodeUnknown when it did not run.
[[nodiscard]] static bool RemovePriorFix(Output& output, const InstallOptions* options, OsDword* exitCode)
{
    *exitCode = kExitCodeUnknown;
    if (!IsPriorFixInstalled()) return true;
    output.Log("Removing prior eFix");
    char systemDirectory[256];
    char msiexec[256];
    char command[768];
    bool formed =
        GetSystemDirectoryPath(systemDirectory, sizeof systemDirectory) &&
        GetMsiexecPath(systemDirectory, msiexec, sizeof msiexec) &&
        FormatText(command, sizeof command, "\"%s\" /x %s /qn REBOOT=ReallySuppress", msiexec, kPriorFixProductCode);
    if (!formed || !RunSucceeded(output, command, kCommandAsGiven, kInstallerUnknownProduct, exitCode)) {
        ReportFailure(output, options,
                      "ERROR: There was a problem with uninstalling a previous eFix, installation aborted.");
        return false;
    }
    output.Log("Uninstalled prior eFix successfully");
    return true;
}

// *stoppedByThisRun: the stop was accepted. Only a failed control ends the run: a service not installed
// leaves nothing for the setup to trip over, and one still stopping gets the time the setup takes.
[[nodiscard]] static bool StopProductService(Output& output, const ProductService& service, bool* stoppedByThisRun)
{
    ServiceOutcome outcome;
    ServiceResult result = StopNamedService(output, service.name, &outcome);
    *stoppedByThisRun = outcome.stopAccepted;
    if (result == kServiceControlFailed) {
        output.LogFormat("Failed to stop the Zentrik Korvane %s Program service successfully", service.title);
        output.Log(kPatchFailed);
        return false;
    }
    if (result == kServiceNotOpened)
        output.LogFormat("The Zentrik Korvane %s Program service could not be opened; the installation goes on",
                         service.title);
    else if (outcome.inWantedState)
        output.LogFormat("Successfully stopped the Zentrik Korvane %s Program service", service.title);
    else
        output.LogFormat("The Zentrik Korvane %s Program service has not stopped yet; the installation goes on",
                         service.title);
    return true;
}

// As for the stop, only a failed control is a failure.
[[nodiscard]] static bool StartProductService(Output& output, const ProductService& service)
{
    ServiceOutcome outcome;
    ServiceResult result = StartNamedService(output, service.name, &outcome);
    if (result == kServiceControlFailed) {
        output.LogFormat("Failed to start the Zentrik Korvane %s Program service successfully", service.title);
        output.Log(kPatchFailed);
        return false;
    }
    if (result == kServiceNotOpened)
        output.LogFormat("The Zentrik Korvane %s Program service could not be opened", service.title);
    else if (outcome.inWantedState)
        output.LogFormat("Successfully started the Zentrik Korvane %s Program service", service.title);
    else
        output.LogFormat("The Zentrik Korvane %s Program service has not started yet", service.title);
    return true;
}

// Support, then server on a server; false when one failed, stopped holding what was stopped before.
[[nodiscard]] static bool StopProductServices(Output& output, bool isServer, ServicesStopped* stopped)
{
    if (!StopProductService(output, kSupportService, &stopped->support)) return false;
    return !isServer || StopProductService(output, kServerService, &stopped->server);
}

// Support first; false when one would not start.
[[nodiscard]] static bool StartServicesStoppedByThisRun(Output& output, const ServicesStopped& stopped)
{
    bool started = true;
    if (stopped.support && !StartProductService(output, kSupportService)) started = false;
    if (stopped.server && !StartProductService(output, kServerService)) started = false;
    return started;
}

// A run that gives up after the services were stopped leaves them as it found them.
[[nodiscard]] static RunOutcome GiveUpAfterStoppingServices(Output& output, const ServicesStopped& stopped,
                                                            RunOutcome outcome)
{
    (void)StartServicesStoppedByThisRun(output, stopped); // the outcome stands; a failed start is logged
    return outcome;
}

// "Another installation is in progress" fails for now only: a deployment system tries again later.
[[nodiscard]] static RunOutcome FailureOf(OsDword installerExitCode)
{
    return installerExitCode == kInstallerAnotherInstallation ? RunOutcome::kAnotherInstallation : RunOutcome::kFailed;
}

// The extra fix every server gets; false when it did not run or failed.
[[nodiscard]] static bool RunExtraFix(Output& output, const InstallOptions* options)
{
    char command[32];
    // -s twice, as the extra fix has always been run: callers and scripts rely on it.
    (void)FormatText(command, sizeof command, // fixed text: it fits
                     IsInteractive(options) ? "%s" : "%s -s -a -s", kExtraFixProgram);
    OsDword exitCode;
    if (RunSucceeded(output, command, kCommandInCurrentDirectory, kNoOtherSuccess, &exitCode)) return true;
    ReportFailure(output, options, "ERROR: Installation of " PATCH_NAME " efix failed.");
    return false;
}

// The role's setup, with the Windows Installer text and the property as one quoted /V argument.
[[nodiscard]] static RunOutcome RunSetup(Output& output, const InstallOptions* options, const char* setupProgram)
{
    char command[768];
    char message[sizeof "Install Command: " + sizeof command];
    if (!FormatText(command, sizeof command, "%s -SMS /V\"%s" PATCH_PROPERTY "\"", setupProgram,
                    options->msiArguments)) {
        // The command line phase leaves room for the property; a command cut short is never run.
        ReportFailure(output, options, kPatchFailed);
        return RunOutcome::kFailed;
    }
    (void)FormatText(message, sizeof message, "Install Command: %s", command); // sized for the command
    output.Log(message);
    OsDword exitCode;
    if (RunSucceeded(output, command, kCommandInCurrentDirectory, kNoOtherSuccess, &exitCode)) {
        // Only the "success, restart needed" codes say that a restart is due.
        if (exitCode == kInstallerSuccess) {
            output.LogFormat("%s succeeded with exit code 0", setupProgram);
            return RunOutcome::kInstalled;
        }
        output.LogFormat("%s succeeded with exit code %lu; a restart is needed to complete the installation",
                         setupProgram, static_cast<unsigned long>(exitCode));
        return exitCode == kInstallerRebootInitiated ? RunOutcome::kInstalledRestartStarted
                                                     : RunOutcome::kInstalledRestartNeeded;
    }
    ReportFailure(output, options, kPatchFailed);
    return FailureOf(exitCode);
}

// Neither a Server nor an Agent: nothing the patch applies to.
static void ReportNeitherRole(Output& output, const InstallOptions* options)
{
    output.Log("Neither the value Server nor the value Agent is in HKEY_LOCAL_MACHINE\\" PRODUCT_ROLE_KEY);
    ReportFailure(output, options, kPatchFailed);
}

// Whether the current directory holds program as a file; path names it (relative when unreadable).
[[nodiscard]] static bool IsInPackage(const char* program, char* path, size_t size)
{
    char directory[260];
    if (!GetCurrentDirectoryPath(directory, sizeof directory) || !JoinPath(path, size, directory, program)) {
        CopyTextCut(path, size, program);
        return false;
    }
    OsDword attributes = OsGetFileAttributes(path);
    return attributes != OS_INVALID_FILE_ATTRIBUTES && (attributes & OS_FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Checked before anything changes: a server would otherwise lose its prior eFix and services for nothing.
[[nodiscard]] static bool HasEveryPackageProgram(Output& output, const InstallOptions* options,
                                                 const char* setupProgram, bool isServer)
{
    const char* programs[] = {setupProgram, isServer ? kExtraFixProgram : nullptr};
    for (const char* program : programs) {
        char path[kMessageSize];
        if (!program || IsInPackage(program, path, sizeof path)) continue;
        char message[kMessageSize];
        (void)FormatText(message, sizeof message, // cut to fit: still worth telling
                         "ERROR: The patch package is missing %s.  Installation aborted.", path);
        ReportFailure(output, options, message);
        return false;
    }
    return true;
}

// After the checks; the services this run stopped are started again when it fails.
[[nodiscard]] static RunOutcome Install(Output& output, const InstallOptions* options, bool isServer,
                                        const char* setupProgram, const char* machineType, const char* shortRoot)
{
    OsDword removalExitCode;
    if (isServer && !RemovePriorFix(output, options, &removalExitCode)) return FailureOf(removalExitCode);

    // Services are stopped only when no restart follows: a restart stops them anyway.
    bool handleServices = options->stopServices && options->noReboot;
    ServicesStopped stopped = {false, false};
    if (handleServices && !StopProductServices(output, isServer, &stopped))
        return GiveUpAfterStoppingServices(output, stopped, RunOutcome::kFailed);

    MachineTypeFiles files = ReplaceMachineTypeFiles(output, machineType, shortRoot);
    // A failed extra fix ends the run first: once the patch is in, every retry stops at "already installed".
    if (isServer && !RunExtraFix(output, options))
        return GiveUpAfterStoppingServices(output, stopped, RunOutcome::kFailed);
    RunOutcome outcome = RunSetup(output, options, setupProgram);
    bool installed = outcome == RunOutcome::kInstalled || outcome == RunOutcome::kInstalledRestartNeeded ||
                     outcome == RunOutcome::kInstalledRestartStarted;
    if (installed && files == MachineTypeFiles::kReplacementFailed)
        outcome = RunOutcome::kInstalledMachineTypeStepFailed;
    // The health data goes at the next start: until then the installation is not whole.
    else if (outcome == RunOutcome::kInstalled && files == MachineTypeFiles::kReplaced)
        outcome = RunOutcome::kInstalledRestartNeeded;

    if (!handleServices) return outcome;
    if (!installed) {
        // A failed install leaves the services as the run found them.
        return StartServicesStoppedByThisRun(output, stopped) ? outcome : RunOutcome::kFailed;
    }
    if (!StartProductService(output, kSupportService)) {
        // Support starts however it was found; the patched server service waits for the product's next
        // start. If even support fails, so does the run, and the server service comes back.
        (void)StartServicesStoppedByThisRun(output, ServicesStopped{false, stopped.server}); // failed already
        return RunOutcome::kFailed;
    }
    return outcome;
}

RunOutcome RunInstallSequence(Output& output, const InstallOptions* options)
{
    // Held until the run ends: a second run beside this one would run a second setup.
    ScopedKernelHandle singleRun;
    if (!ClaimSingleRun(&singleRun)) {
        ReportFailure(output, options,
                      "ERROR: Another run of the " PATCH_NAME " installer is in progress.  Installation aborted.");
        return RunOutcome::kAnotherInstallation;
    }
    // The read's status is not looked at: a read that failed gives the defaults, which the log shows.
    const HardwareIdentityRead hardware = GetHardwareIdentity();
    const char* machineType = hardware.identity.machineType;
    output.LogFormat("Manufacturer: %s", hardware.identity.manufacturer);
    output.LogFormat("ProductName: %s", hardware.identity.productName);
    output.LogFormat("Model: %s", machineType);

    char productRoot[260];
    char shortRoot[260] = {0};
    if (!ReadProductRoot(output, productRoot, sizeof productRoot, shortRoot, sizeof shortRoot))
        return RunOutcome::kNotApplicable;

    bool isServer = IsPresent(PRODUCT_ROLE_KEY, "Server");
    bool isAgent = IsPresent(PRODUCT_ROLE_KEY, "Agent");
    const char* role = isServer ? "Server" : "Agent";
    if (!IsProductVersionAccepted(output)) return RunOutcome::kNotApplicable;

    // Every refusal comes before any change: a refused run leaves the machine as it was, and a
    // deployment that runs again costs the product no outage.
    if ((isServer || isAgent) && IsPresent(kPatchKey, "qxFix")) {
        char message[kMessageSize];
        (void)FormatText(message, sizeof message, PATCH_NAME " %s patch already installed", role); // fits
        ReportFailure(output, options, message);
        return RunOutcome::kAlreadyInstalled;
    }
    if (!isServer && !isAgent) {
        ReportNeitherRole(output, options);
        return RunOutcome::kNotApplicable;
    }
    char setupProgram[64];
    (void)FormatText(setupProgram, sizeof setupProgram, PATCH_NAME "%s.exe", role); // fits
    if (!HasEveryPackageProgram(output, options, setupProgram, isServer)) return RunOutcome::kFailed;
    if (!WaitForWindowsInstaller(output, kWindowsInstallerWaitMs)) {
        ReportFailure(output, options,
                      "ERROR: The Windows Installer was busy with another installation for 5 minutes.  "
                      "Installation aborted.");
        return RunOutcome::kAnotherInstallation;
    }
    return Install(output, options, isServer, setupProgram, machineType, shortRoot);
}
