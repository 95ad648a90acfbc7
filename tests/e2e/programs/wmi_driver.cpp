// Drives the hardware-identity read and the two WMI classes for the end-to-end tests, and prints
// what they returned as "name=value" lines (HRESULTs as 0x%08lX):
//   wmi_driver identity                 GetHardwareIdentity, every field of what it read
//   wmi_driver connect PATH [CLASS]     Start, Connect to PATH, and enumerate CLASS
//   wmi_driver start-after-mta          Start on a thread that is already a multithreaded apartment
//   wmi_driver start-on-sta             Start on a thread that is a single-threaded apartment
//   wmi_driver start-twice              a second Start of the same scope
// "probe" lines show the thread's COM state after a scope has ended: CoInitializeEx in the other
// mode answers RPC_E_CHANGED_MODE while COM is still initialised, S_OK once it is not.
#include <windows.h>

#include <objbase.h>
#include <stdio.h>
#include <string.h>

#include "installer/wmi/com_scope_win32.h"
#include "installer/wmi/hardware_identity.h"
#include "installer/wmi/wmi_connection_win32.h"

namespace
{

void PrintStatus(const char* name, HRESULT status) { printf("%s=0x%08lX\n", name, static_cast<unsigned long>(status)); }

// CoInitializeEx in the given mode, undone at once when it succeeded.
HRESULT Probe(DWORD mode)
{
    HRESULT status = CoInitializeEx(nullptr, mode);
    if (SUCCEEDED(status)) CoUninitialize();
    return status;
}

int Identity()
{
    const HardwareIdentityRead read = GetHardwareIdentity();
    const HardwareIdentity& id = read.identity;
    PrintStatus("status", read.status);
    printf("biosVendor=%s\nbiosVersion=%s\ndate=%d/%d/%d\n", id.biosVendor, id.biosVersion,
           static_cast<int>(id.biosReleaseMonth), static_cast<int>(id.biosReleaseDay),
           static_cast<int>(id.biosReleaseYear));
    printf("manufacturer=%s\nproductName=%s\nmachineType=%s\nversion=%s\nserialNumber=%s\n", id.manufacturer,
           id.productName, id.machineType, id.version, id.serialNumber);
    // Nothing of COM outlives the read: the thread takes either apartment mode afterwards.
    PrintStatus("probe", Probe(COINIT_APARTMENTTHREADED));
    return 0;
}

int Connect(const char* path, const char* className)
{
    {
        ComScope scope;
        HRESULT status = scope.Start();
        PrintStatus("start", status);
        if (FAILED(status)) return 1;
        WmiConnection connection(path);
        PrintStatus("connect", connection.Connect(scope.Locator()));
        // Enumerating after a failed Connect too shows whether the connection holds services: it
        // answers E_UNEXPECTED when it does not.
        if (className != nullptr) {
            IEnumWbemClassObject* instances = reinterpret_cast<IEnumWbemClassObject*>(1);
            PrintStatus("enumerate", connection.EnumerateInstances(className, &instances));
            printf("enumerator=%s\n", instances != nullptr ? "held" : "null");
            if (instances != nullptr) {
                int count = 0;
                IWbemClassObject* instance = nullptr;
                ULONG returned = 0;
                while (SUCCEEDED(instances->Next(WBEM_NO_WAIT, 1, &instance, &returned)) && returned != 0) {
                    ++count;
                    instance->Release();
                    returned = 0;
                }
                printf("instances=%d\n", count);
                instances->Release();
            }
        }
    }
    PrintStatus("probe", Probe(COINIT_APARTMENTTHREADED));
    return 0;
}

int StartAfterMta()
{
    PrintStatus("initialize", CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // A reference of the driver's own keeps the locator alive past the scope, and COM stays
    // initialised by the driver, so that its last Release shows whether the scope let go of its own.
    IWbemLocator* locator = nullptr;
    {
        ComScope scope;
        PrintStatus("start", scope.Start());
        locator = scope.Locator();
        printf("locator=%s\n", locator != nullptr ? "held" : "null");
        if (locator != nullptr) locator->AddRef();
    }
    if (locator != nullptr) printf("locatorAfterScope=%s\n", locator->Release() == 0 ? "null" : "held");
    PrintStatus("probeBeforeUninitialize", Probe(COINIT_APARTMENTTHREADED));
    CoUninitialize();
    PrintStatus("probeAfterUninitialize", Probe(COINIT_APARTMENTTHREADED));
    return 0;
}

int StartOnSta()
{
    PrintStatus("initialize", CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    {
        ComScope scope;
        PrintStatus("start", scope.Start());
        printf("locator=%s\n", scope.Locator() != nullptr ? "held" : "null");
    }
    // The failed scope must not have undone this thread's own initialisation.
    PrintStatus("probe", Probe(COINIT_MULTITHREADED));
    CoUninitialize();
    return 0;
}

int StartTwice()
{
    {
        ComScope scope;
        PrintStatus("firstStart", scope.Start());
        IWbemLocator* first = scope.Locator();
        PrintStatus("secondStart", scope.Start());
        printf("secondLocator=%s\n", scope.Locator() == first && first != nullptr ? "same" : "other");
    }
    // Two Starts, and still nothing of COM outlives the scope.
    PrintStatus("probe", Probe(COINIT_APARTMENTTHREADED));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc >= 2 && strcmp(argv[1], "identity") == 0) return Identity();
    if (argc >= 3 && strcmp(argv[1], "connect") == 0) return Connect(argv[2], argc >= 4 ? argv[3] : nullptr);
    if (argc >= 2 && strcmp(argv[1], "start-after-mta") == 0) return StartAfterMta();
    if (argc >= 2 && strcmp(argv[1], "start-on-sta") == 0) return StartOnSta();
    if (argc >= 2 && strcmp(argv[1], "start-twice") == 0) return StartTwice();
    fprintf(stderr, "usage: wmi_driver identity | connect PATH [CLASS] | start-after-mta | start-on-sta | "
                    "start-twice\n");
    return 2;
}
