// An in-memory Windows machine behind platform/os.h, for the native tests.
//
// It is a model, not a mock: a registry with the 32-bit and 64-bit views of 64-bit Windows, a
// service table whose services move through their pending states on a virtual clock, programs that
// can be started, a file table, the Windows and current directories, and a record of message boxes,
// standard output, started command lines and sleeps. Tests state a machine with the functions
// below, run a program or an operation on it, and look at the outcome.
#ifndef TESTS_FAKE_FAKE_OS_H
#define TESTS_FAKE_FAKE_OS_H

#include <stdint.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.h"

namespace fake
{

// Back to a new machine: Windows directory C:\WINDOWS (which exists), current directory C:\pkg
// (exists), an empty registry, no services, no programs, no files, 2006/1/29 18:42:5, tick 1000.
void Reset();

// ---- Registry ----
// Paths are below HKEY_LOCAL_MACHINE, without a leading backslash, compared without regard to case.
// There is one tree, and the views differ only below SOFTWARE, as on 64-bit Windows: View32 is what
// a 32-bit program sees by default, and its SOFTWARE is the 64-bit view's SOFTWARE\Wow6432Node;
// View64 is reached with KEY_WOW64_64KEY. Any other path (SYSTEM\...) names the same key in both
// views. As on Windows, HKEY_LOCAL_MACHINE holds only its hives (SOFTWARE, SYSTEM, ...): stating a
// key beside them stops the test run with a message.
enum View { View32, View64 };
void AddKey(const std::string& path, View view = View32);
void SetValue(const std::string& keyPath, const std::string& name, OsDword type, const std::vector<uint8_t>& data,
              View view = View32);
void SetString(const std::string& keyPath, const std::string& name, const std::string& text, View view = View32);
void SetDword(const std::string& keyPath, const std::string& name, OsDword value, View view = View32);
// Opening this key for anything beyond KEY_READ (with the WOW64 bits ignored) fails with access denied.
void MakeKeyReadOnly(const std::string& path, View view = View32);
int OpenKeyCount(); // registry keys open now

// ---- Programs ----
// A program at a full path (case ignored) that can be started and ends with the exit code.
void AddProgram(const std::string& path, OsDword exitCode = 0);
struct Started {
    std::string commandLine;
    std::string currentDirectory;
    std::string program; // the full path of the program that ran
};
const std::vector<Started>& StartedProcesses();
int OpenHandleCount(); // process, thread and mutex handles open now

// ---- Services ----
const OsDword kNever = 0xFFFFFFFFu;
struct ServiceSetup {
    OsDword state = OS_SERVICE_RUNNING;
    OsDword waitHint = 0;
    OsDword pendingMs = 0;            // time in the pending state after a request; kNever: forever
    OsDword checkpointEveryMs = 0;    // the checkpoint rises once every this many ms while pending
    OsDword checkpointForMs = kNever; // ... but only during the first this many ms
    bool refuseStop = false;          // ControlService(STOP) fails
    bool refuseStart = false;         // StartService fails
};
void AddService(const std::string& name, const ServiceSetup& setup);
OsDword ServiceState(const std::string& name); // the state now, on the virtual clock
struct ServiceRequest {
    std::string service;
    std::string request; // "stop" or "start"
};
const std::vector<ServiceRequest>& ServiceRequests();
int OpenServiceHandleCount();

// ---- Clock ----
void SetTickCount(OsDword tick);
OsDword TickCount();
const std::vector<OsDword>& Sleeps();
void SetLocalTime(int year, int month, int day, int hour, int minute, int second);

// ---- Directories, environment, files ----
// The Windows directory the system reports (GetSystemWindowsDirectory); %windir% is set to it as
// Windows sets it, and a later SetEnvironment of windir does not change it.
void SetWindowsDirectory(const std::string& path);
void SetCurrentDirectory(const std::string& path);
void SetEnvironment(const std::string& name, const std::string& value);
void AddDirectory(const std::string& path);
void AddFile(const std::string& path, const std::string& content = "");
bool FileExists(const std::string& path);
std::string FileContent(const std::string& path); // "" when missing
void SetShortPath(const std::string& longPath, const std::string& shortPath);
const std::vector<std::string>& DelayedDeletes(); // MoveFileEx(..., NULL, DELAY_UNTIL_REBOOT)
struct Copy {
    std::string from;
    std::string to;
};
const std::vector<Copy>& Copies();
// The bytes that appends to files may still add, on every drive (unlimited after Reset). An append
// that needs more writes what still fits and fails, as a write on a full disk does.
void SetFreeDiskSpace(size_t bytes);

// ---- Message boxes and standard output ----
struct Dialog {
    std::string text;
    std::string caption;
    unsigned type;
};
const std::vector<Dialog>& Dialogs();
const std::string& Stdout();
// Every write to standard output or to a file, in the order made, to tell which destination of a
// message came first. destination: "stdout", or the file's full path.
struct Output {
    std::string destination;
    std::string data;
};
const std::vector<Output>& Outputs();

// ---- Who sees a dialog ----
// Whether a person can see the program's dialogs (OsCanShowDialog); true after Reset. A message box
// shown while no one can stops the test run with a message, since on Windows it would never return.
void SetDialogsVisible(bool visible);

// ---- Raw SMBIOS tables ----
// One entry per WMI instance; std::nullopt is an instance whose "SMBiosData" cannot be read.
void SetSmbiosTables(const std::vector<std::optional<std::vector<uint8_t>>>& tables, long status = 1);

// ---- Named mutexes ----
// Another process holds the named mutex, for forMs milliseconds of the virtual clock from now (kNever:
// for the whole test).
void HoldMutex(const std::string& name, OsDword forMs = kNever);
// Whether the named mutex exists now: held by the program or by another process.
bool MutexHeld(const std::string& name);

// ---- The program's version ----
// What OsGetProgramVersion reads from the program's version resource: "1.0.0.0" after Reset; "" makes
// the read fail.
void SetProgramVersion(const std::string& version);

// ---- Failures ----
// Makes the named seam call ("OsRegOpenKeyEx", "OsQueryServiceStatus", ...) fail with the given
// error, after letting skip calls of it succeed, for times calls. A call that returns a status
// returns the error; one that returns a BOOL or a handle returns 0 (OsWaitForSingleObject:
// OS_WAIT_FAILED) and sets the last error. A name that is not a seam call the fake can make fail
// stops the test run with a message, since it would inject nothing.
void Fail(const std::string& call, long error, int skip = 0, int times = 1);

} // namespace fake

#endif
