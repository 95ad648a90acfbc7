#include "installer/run_sequence.h"

#include <string.h>

#include "common/installer_exit_codes.h"
#include "common/output.h"
#include "common/text.h"
#include "installer/machine_type_files.h"
#include "installer/process_runner.h"
#include "installer/registry_reader.h"
#include "installer/service_control.h"
#include "installer/wmi/hardware_identity.h"
#include "platform/os.h"

namespace
{

const char kCaption[] = "kvn4.22.00pf2 QX Critical Fix (qxFix)";
const char kCurrentVersionKey[] = "SOFTWARE\\Zentrik\\Korvane\\CurrentVersion";
const char kRoleKey[] = "SOFTWARE\\Lumeris\\Korvane\\CurrentVersion";
const char kPriorFixProductCode[] = "{5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8}";
const char kPatchKey[] = "SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2";
const char kInstallFailed[] = "ERROR: Installation of kvn4.22.00pf2 patch failed.";

// The product's services that this run stopped: the ones it sent a stop that the service accepted. A
// service found stopped, or not installed, is not among them.
struct ServicesStopped {
    bool support;
    bool server;
};

void ShowError(const char* text) { OsMessageBox(NULL, text, kCaption, OS_MB_OK | OS_MB_ICONERROR); }

// A failure the user sees in a dialog only in an interactive run, and in the log always.
void ReportFailure(const InstallOptions* options, const char* text)
{
    if (IsInteractive(options)) ShowError(text);
    WriteLog(text);
}

// The program a command starts: its first word, without quotes and without its directory.
void ProgramName(const char* command, char* name, size_t size)
{
    const char* begin = command;
    const char* end;
    if (*begin == '"') {
        ++begin;
        end = strchr(begin, '"');
    } else {
        end = strchr(begin, ' ');
    }
    if (end == NULL) end = begin + strlen(begin);
    for (const char* c = begin; c < end; ++c)
        if (*c == '\\') begin = c + 1;
    size_t length = static_cast<size_t>(end - begin);
    if (length >= size) length = size - 1;
    memcpy(name, begin, length);
    name[length] = 0;
}

// Runs a command and tells whether it succeeded: it started and ended with a success code (or with
// the extra code given, when that is not 0). A program that ran and failed is logged with its code.
int RunAndCheck(const char* command, int prefixWithCurrentDirectory, OsDword alsoSuccess)
{
    OsDword exitCode = 0;
    if (RunProcess(command, prefixWithCurrentDirectory, &exitCode) != 0) return 0;
    if (IsInstallerSuccess(exitCode) || (alsoSuccess != 0 && exitCode == alsoSuccess)) return 1;
    char name[128];
    char message[512];
    ProgramName(command, name, sizeof name);
    FormatText(message, sizeof message, "%s failed with exit code %lu", name, static_cast<unsigned long>(exitCode));
    WriteLog(message);
    return 0;
}

void LogHardwareIdentity(const char* manufacturer, const char* productName, const char* machineType)
{
    char message[512];
    FormatText(message, sizeof message, "Manufacturer: %s", manufacturer);
    WriteLog(message);
    FormatText(message, sizeof message, "ProductName: %s", productName);
    WriteLog(message);
    FormatText(message, sizeof message, "Model: %s", machineType);
    WriteLog(message);
}

// The product root, and the short form that the file paths are built from. When no short form can
// be had, the long root serves.
int ReadProductRoot(char* productRoot, size_t rootSize, char* shortRoot, size_t shortSize)
{
    if (ReadRegistryString(OS_HKEY_LOCAL_MACHINE, kCurrentVersionKey, "Root", productRoot, rootSize) != 0) {
        WriteLog("Failed to find Korvane root directory");
        return 1;
    }
    char message[512];
    FormatText(message, sizeof message, "Zentrik Korvane root directory: %s", productRoot);
    WriteLog(message);
    OsDword length = OsGetShortPathName(productRoot, shortRoot, 80);
    if (length == 0 || length >= 80 || length >= shortSize) CopyText(shortRoot, shortSize, productRoot);
    return 0;
}

int IsPresent(const char* key, const char* value)
{
    char scratch[260];
    return ReadRegistryString(OS_HKEY_LOCAL_MACHINE, key, value, scratch, sizeof scratch) == 0;
}

// Only Korvane 4.22 takes this patch; the refusal is shown in every mode.
int CheckVersion()
{
    char version[16];
    char message[512];
    if (ReadRegistryString(OS_HKEY_LOCAL_MACHINE, kCurrentVersionKey, "Version", version, sizeof version) != 0 ||
        version[0] == 0) {
        CopyText(message, sizeof message,
                 "ERROR: The upgrade patch cannot be installed because Korvane 4.22 is missing.  Installation "
                 "aborted.");
    } else {
        FormatText(message, sizeof message, "Current Version: %s", version);
        WriteLog(message);
        if (strcmp(version, "4.22") == 0) return 0;
        FormatText(message, sizeof message,
                   "ERROR: This patch updates Korvane 4.22 and you have Korvane %s installed.  Please verify that "
                   "you have the correct upgrade patch.  Installation aborted.",
                   version);
    }
    ShowError(message);
    WriteLog(message);
    return 1;
}

// A prior emergency fix on a server is removed with the Windows Installer first. "Product not
// installed" means there was nothing left to remove.
int RemovePriorFix(const InstallOptions* options)
{
    char scratch[260];
    if (ReadRegistryString(OS_HKEY_LOCAL_MACHINE, kPriorFixProductCode, "LocalPackage", scratch, sizeof scratch) != 0)
        return 0;
    WriteLog("Removing prior eFix");
    char windowsDirectory[256];
    char command[768];
    OsDword needed = OsExpandEnvironmentStrings("%windir%", windowsDirectory, sizeof windowsDirectory);
    int ready = needed != 0 && needed <= sizeof windowsDirectory &&
                FormatText(command, sizeof command, "\"%s\\system32\\msiexec\" /x %s /qn", windowsDirectory,
                           kPriorFixProductCode) == 0;
    if (!ready || !RunAndCheck(command, 0, kInstallerUnknownProduct)) {
        ReportFailure(options, "ERROR: There was a problem with uninstalling a previous eFix, installation aborted.");
        return 1;
    }
    WriteLog("Uninstalled prior eFix successfully");
    return 0;
}

// The product's two services and the names its messages give them.
struct ProductService {
    const char* name;
    const char* title;
};
const ProductService kSupportService = {"QRBIPC", "Support"};
const ProductService kServerService = {"QRBSERVER", "Server"};

// Stops one service; *stoppedByThisRun tells whether this run's stop request was accepted. Returns
// false when the run cannot go on: only a -1 from the service control is fatal, a -2 (not installed)
// lets the install go on.
bool StopProductService(const ProductService& service, bool* stoppedByThisRun)
{
    char message[512];
    if (StopNamedService(service.name, stoppedByThisRun) == -1) {
        FormatText(message, sizeof message, "Failed to stop the Zentrik Korvane %s Program service successfully",
                   service.title);
        WriteLog(message);
        WriteLog(kInstallFailed);
        return false;
    }
    FormatText(message, sizeof message, "Successfully stopped the Zentrik Korvane %s Program service", service.title);
    WriteLog(message);
    return true;
}

bool StartProductService(const ProductService& service)
{
    char message[512];
    if (StartNamedService(service.name) == -1) {
        FormatText(message, sizeof message, "Failed to start the Zentrik Korvane %s Program service successfully",
                   service.title);
        WriteLog(message);
        WriteLog(kInstallFailed);
        return false;
    }
    FormatText(message, sizeof message, "Successfully started the Zentrik Korvane %s Program service", service.title);
    WriteLog(message);
    return true;
}

// The support service, and the server service on a server. Returns false when one could not be
// stopped; stopped then holds what was stopped before that.
bool StopProductServices(int isServer, ServicesStopped* stopped)
{
    if (!StopProductService(kSupportService, &stopped->support)) return false;
    return !isServer || StopProductService(kServerService, &stopped->server);
}

// Starts again, support service first, each service this run stopped. Returns false when one of them
// could not be started.
bool StartServicesStoppedByThisRun(const ServicesStopped& stopped)
{
    bool started = true;
    if (stopped.support && !StartProductService(kSupportService)) started = false;
    if (stopped.server && !StartProductService(kServerService)) started = false;
    return started;
}

// A run that gives up after the services were stopped leaves them as it found them, and ends with 1.
int GiveUpAfterStoppingServices(const ServicesStopped& stopped)
{
    StartServicesStoppedByThisRun(stopped);
    return 1;
}

int RunExtraFix(const InstallOptions* options)
{
    const char* command = IsInteractive(options) ? "QF51730b.exe" : "QF51730b.exe -s -a -s";
    if (RunAndCheck(command, 1, 0)) return 0;
    ReportFailure(options, "ERROR: Installation of kvn4.22.00pf2 efix failed.");
    return 1;
}

int RunSetup(InstallOptions* options, const char* setupProgram)
{
    AppendText(options->msiArguments, sizeof options->msiArguments, "QXFIX=1");
    char command[768];
    char message[512];
    FormatText(command, sizeof command, "%s -SMS /V\"%s\"", setupProgram, options->msiArguments);
    FormatText(message, sizeof message, "Install Command: %s", command);
    WriteLog(message);
    if (RunAndCheck(command, 1, 0)) return 0;
    ReportFailure(options, kInstallFailed);
    return 1;
}

} // namespace

int RunInstallSequence(InstallOptions* options)
{
    char manufacturer[64] = {0};
    char productName[256] = {0};
    char machineType[5] = {0};
    int32_t month = 0, day = 0, year = 0;
    GetHardwareIdentity(NULL, NULL, &month, &day, &year, manufacturer, productName, machineType, NULL, NULL);
    LogHardwareIdentity(manufacturer, productName, machineType);

    char productRoot[260];
    char shortRoot[260] = {0};
    if (ReadProductRoot(productRoot, sizeof productRoot, shortRoot, sizeof shortRoot) != 0) return 1;

    int isServer = IsPresent(kRoleKey, "Server");
    int isAgent = IsPresent(kRoleKey, "Agent");
    if (CheckVersion() != 0) return 1;
    if (isServer && RemovePriorFix(options) != 0) return 1;

    int handleServices = options->stopServices == 1 && options->noReboot == 1;
    ServicesStopped stopped = {false, false};
    if (handleServices && !StopProductServices(isServer, &stopped)) return GiveUpAfterStoppingServices(stopped);

    int installResult = 1;
    if (isServer || isAgent) {
        installResult = 0;
        if (IsPresent(kPatchKey, "qxFix")) {
            ReportFailure(options, isServer ? "kvn4.22.00pf2 Server patch already installed"
                                            : "kvn4.22.00pf2 Agent patch already installed");
            return GiveUpAfterStoppingServices(stopped);
        }
        if (ReplaceMachineTypeFiles(machineType, shortRoot) != 0) installResult = -1;
        if (isServer && RunExtraFix(options) != 0) installResult = 1;
        if (RunSetup(options, isServer ? "kvn4.22.00pf2Server.exe" : "kvn4.22.00pf2Agent.exe") != 0) installResult = 1;
    } else {
        ReportFailure(options, kInstallFailed);
    }

    if (handleServices) {
        if (installResult == 1) {
            // A failed install leaves the services as the run found them.
            if (!StartServicesStoppedByThisRun(stopped)) return 1;
        } else if (!StartProductService(kSupportService)) {
            // An install that worked starts the support service, whatever state the run found it in;
            // the patched server service is left to the next start of the product. When even the
            // support service will not start, the run fails, and the server service it stopped comes
            // back as after any failure.
            StartServicesStoppedByThisRun(ServicesStopped{false, stopped.server});
            return 1;
        }
    }
    WriteLog("Exiting");
    return installResult;
}
