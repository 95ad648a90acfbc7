// The in-memory Windows machine: the seam of platform/os.h for the native tests.
#include "tests/fake/fake_os.h"

#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

namespace
{

// Copies the text and lowers each byte. The cast to unsigned char keeps bytes above 127 from
// reaching tolower as negative values, which the C library does not allow.
std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// Compares without regard to case by lowering both sides. Registry key and value names match this
// way, as they do on Windows.
bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// ---- Failure injection ----
// The seam calls that can be made to fail, by name, in the order of platform/os.h. Each of them asks
// ShouldFail or FailsWithLastError under this name. A name fake::Fail is given that is not here
// (misspelt, or a call the fake never fails) would inject nothing and let a test pass for the wrong
// reason, so it stops the run; so does a name the fake itself asks about that is not here.
const char* const kFailableCalls[] = {
    "OsGetCurrentDirectory",
    "OsGetSystemWindowsDirectory",
    "OsGetShortPathName",
    "OsMoveFileEx",
    "OsCopyFile",
    "OsAppendToFile",
    "OsRegOpenKeyEx",
    "OsRegQueryValueEx",
    "OsRegEnumKeyEx",
    "OsRegEnumValue",
    "OsCreateProcess",
    "OsWaitForSingleObject",
    "OsGetExitCodeProcess",
    "OsOpenSCManager",
    "OsOpenService",
    "OsQueryServiceStatus",
    "OsStartService",
    "OsControlService",
    "OsCloseServiceHandle",
    "OsGetFileAttributes",
    "OsCreateMutex",
    "OsOpenMutex",
};

// Scans the list by exact, case-sensitive name. The message names `who` so that a failed run shows
// whether the test or the fake asked for an unknown call.
void RequireFailableCall(const char* who, const char* call)
{
    for (const char* known : kFailableCalls)
        if (strcmp(call, known) == 0) return;
    fprintf(stderr, "%s: \"%s\" is not a seam call that the fake machine can make fail\n", who, call);
    abort();
}

// One injected failure plan: `error` is what the call reports, `skip` counts matching calls let
// through first, and `times` counts the failures before the plan is dropped.
struct FailRule {
    long error;
    int skip;
    int times;
};
// Keyed by the exact call name, with one plan per name, so a later fake::Fail for the same call
// replaces the earlier plan.
std::map<std::string, FailRule> g_failures;
// The calling thread's last error, set by every failing BOOL- or handle-returning call as Windows
// sets it, and read by OsGetLastError.
OsDword g_lastError = 0;

// Example with Fail("OsCopyFile", 5, 1, 2). The 1st call uses up the skip and succeeds. The 2nd
// fails with 5 (times drops to 1). The 3rd fails with 5 (times drops to 0, so the rule is erased).
// The 4th succeeds. A `times` of zero or less still fails once before the rule goes.
bool ShouldFail(const char* call, long* error)
{
    RequireFailableCall("fake machine", call);
    auto it = g_failures.find(call);
    if (it == g_failures.end()) return false;
    if (it->second.skip > 0) {
        --it->second.skip;
        return false;
    }
    *error = it->second.error;
    if (--it->second.times <= 0) g_failures.erase(it);
    return true;
}

// Fails a BOOL- or handle-returning call: sets the last error and tells the caller to return 0.
bool FailsWithLastError(const char* call)
{
    long error = 0;
    if (!ShouldFail(call, &error)) return false;
    g_lastError = static_cast<OsDword>(error);
    return true;
}

// ---- Registry ----
struct RegValue {
    std::string name;
    // One of the OS_REG_* type codes, stored and returned as set.
    OsDword type;
    // The raw value bytes. Strings set through SetString carry their terminating zero byte.
    std::vector<uint8_t> data;
};
struct RegNode {
    std::string name;
    // Children are held by unique_ptr, so a node's address stays fixed while a sibling vector
    // grows. That is what lets g_openKeys keep raw pointers. Nodes are only ever removed by Reset.
    std::vector<std::unique_ptr<RegNode>> children; // in enumeration order
    std::vector<RegValue> values;                   // in enumeration order
    // Set by MakeKeyReadOnly. OsRegOpenKeyEx then refuses any access other than read and the two
    // view flags with access denied.
    bool readOnly = false;
};
// HKEY_LOCAL_MACHINE: one tree for both views, as on 64-bit Windows. The 32-bit view differs only
// below SOFTWARE, which it sees as SOFTWARE\Wow6432Node (see Step).
RegNode g_localMachine;
// Maps each open key handle to its node. The root key is never stored here: ResolveKey answers for
// it directly.
std::map<uintptr_t, RegNode*> g_openKeys;
// Counter shared by key, process, thread, mutex and service handles. Each is taken by adding 4
// first, so the first handle is 0x1004 and no two kinds collide. Reset leaves it running, so a
// handle kept from an earlier test resolves to nothing.
uintptr_t g_nextHandle = 0x1000;

// Splits on backslashes after dropping one trailing backslash. "SOFTWARE\A\" gives {SOFTWARE, A}.
// "A\\B" gives {A, "", B} and marks the path invalid. An empty path gives no parts, which callers
// read as the starting key itself.
std::vector<std::string> SplitPath(const std::string& path, bool* valid)
{
    std::vector<std::string> parts;
    *valid = true;
    std::string p = path;
    if (!p.empty() && p.back() == '\\') p.pop_back();
    if (p.empty()) return parts;
    size_t start = 0;
    for (;;) {
        size_t end = p.find('\\', start);
        std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) *valid = false;
        parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// The child key name of node, made first when create is set and it is missing; nullptr when it is
// missing otherwise. A step from HKEY_LOCAL_MACHINE into SOFTWARE in the 32-bit view goes on into
// SOFTWARE\Wow6432Node, the registry redirector's one effect for these programs; every other key is
// shared by both views. (Windows also shares a few keys below SOFTWARE; the programs read none.)
RegNode* Step(RegNode* node, const std::string& name, fake::View view, bool create)
{
    // If two children matched, the last would win. Duplicates cannot arise here, because a child
    // is only added when none matched.
    RegNode* child = nullptr;
    for (auto& candidate : node->children)
        if (SameText(candidate->name, name)) child = candidate.get();
    if (child == nullptr && create) {
        node->children.push_back(std::make_unique<RegNode>());
        child = node->children.back().get();
        child->name = name;
    }
    // The redirect fires only on a step taken from the root itself. When creating, it makes
    // Wow6432Node as needed. When looking up, a missing Wow6432Node yields nullptr even though
    // SOFTWARE exists.
    if (child != nullptr && node == &g_localMachine && view == fake::View32 && SameText(name, "SOFTWARE"))
        return Step(child, "Wow6432Node", view, create);
    return child;
}

// Looks up and never creates. A path with an empty part yields nullptr, which OsRegOpenKeyEx
// reports as file not found.
RegNode* FindNode(RegNode* from, const std::string& path, fake::View view)
{
    bool valid = true;
    std::vector<std::string> parts = SplitPath(path, &valid);
    if (!valid) return nullptr;
    RegNode* node = from;
    for (const std::string& part : parts) {
        node = Step(node, part, view, false);
        if (!node) return nullptr;
    }
    return node;
}

// HKEY_LOCAL_MACHINE holds only its hives: Windows lets no key be made beside them.
const char* const kLocalMachineHives[] = {"BCD00000000", "HARDWARE", "SAM", "SECURITY", "SOFTWARE", "SYSTEM"};

bool IsHive(const std::string& name)
{
    for (const char* hive : kLocalMachineHives)
        if (SameText(name, hive)) return true;
    return false;
}

// Used only by the test setup calls. It creates every missing key along the path in the given
// view. An empty path returns the root itself.
RegNode* MakeNode(const std::string& path, fake::View view)
{
    bool valid = true;
    std::vector<std::string> parts = SplitPath(path, &valid);
    if (!parts.empty() && !IsHive(parts[0])) {
        fprintf(stderr, "fake: no key can be made at HKEY_LOCAL_MACHINE\\%s: only the hives are there\n", path.c_str());
        abort();
    }
    RegNode* node = &g_localMachine;
    for (const std::string& part : parts)
        node = Step(node, part, view, true);
    return node;
}

// The predefined root always resolves. An unknown or already closed handle gives nullptr, which
// each registry call turns into OS_ERROR_INVALID_HANDLE.
RegNode* ResolveKey(OsKey key)
{
    if (key == OS_HKEY_LOCAL_MACHINE) return &g_localMachine;
    auto it = g_openKeys.find(reinterpret_cast<uintptr_t>(key));
    return it == g_openKeys.end() ? nullptr : it->second;
}

// ---- Processes ----
struct Program {
    // What OsGetExitCodeProcess reports for every process started from this program.
    OsDword exitCode;
};
// Filled by AddProgram. FindProgram and OsGetFileAttributes look programs up here, so a program
// needs no AddFile entry.
std::map<std::string, Program> g_programs; // lower-case full path
// Each successful OsCreateProcess, in order. Its size also gives the next process id.
std::vector<fake::Started> g_started;
// Process and thread handles both live here, so OsWaitForSingleObject and OsCloseHandle treat them
// alike.
std::map<uintptr_t, OsDword> g_processHandles; // handle -> exit code (threads carry 0)

// ---- Services ----
struct Service {
    // Kept with its original spelling, for the requests that tests read back.
    std::string name; // as it was added
    fake::ServiceSetup setup;
    OsDword state;
    OsDword target; // the state a pending service moves to
    // The tick at which the service was added or the last start or stop was accepted.
    // ServiceStateNow measures pending time from here.
    OsDword requestTick;
};
std::map<std::string, Service> g_services;    // lower-case name
// Maps a handle to the lower-case service name. The empty string marks a manager handle, which
// ServiceOf refuses.
std::map<uintptr_t, std::string> g_scHandles; // "" for the manager
// Each start or stop request as it was made, including requests that were then refused.
std::vector<fake::ServiceRequest> g_serviceRequests;

// ---- Clock, directories, files, output ----
OsDword g_tick = 1000;
// Each OsSleep argument in order, for tests to check waiting patterns.
std::vector<OsDword> g_sleeps;
OsSystemTime g_localTime;
std::string g_windowsDirectory;
std::string g_currentDirectory;
// Lower-case name. The machine has an environment, but no seam call reads it: the programs ask the
// system for the Windows directory, never the environment.
std::map<std::string, std::string> g_environment;
// Maps the lower-case normalized path to the spelling first registered. Only key presence is ever
// checked.
std::map<std::string, std::string> g_directories; // lower-case path -> path
struct FileEntry {
    std::string path;
    std::string content;
};
std::map<std::string, FileEntry> g_files; // lower-case path
// Only OsAppendToFile uses up this budget. Copies and AddFile do not.
size_t g_freeDiskSpace = SIZE_MAX;        // what appends may still add
// Maps a lower-case normalized long path to its short form. LongForm reads it backwards and
// OsGetShortPathName forwards.
std::map<std::string, std::string> g_shortPaths;
std::vector<std::string> g_delayedDeletes;
std::vector<fake::Copy> g_copies;
std::vector<fake::Dialog> g_dialogs;
bool g_dialogsVisible = true;
std::string g_stdout;
// File appends and stdout writes interleaved in the order they happened.
std::vector<fake::Output> g_outputs;
// An empty optional is a table slot that OsReadRawSmbiosTables skips.
std::vector<std::optional<std::vector<uint8_t>>> g_smbiosTables;
// A negative status is returned without visiting any table. Any other value is returned after the
// visits.
long g_smbiosStatus = 1;
std::string g_programVersion;

// ---- Named mutexes ----
// A mutex exists while a handle of this process holds it, or while another process (stated by the
// test) does, until the tick at which that one lets it go.
struct Mutex {
    // The handles this process holds through OsCreateMutex and OsOpenMutex. OsCloseHandle lowers
    // the count.
    int handles = 0;
    bool heldElsewhere = false;
    OsDword heldSinceTick = 0;
    // How long the other holder keeps the mutex, counted from heldSinceTick. fake::kNever means it
    // never lets go.
    OsDword heldForMs = 0;
};
std::map<std::string, Mutex> g_mutexes;          // lower-case name
std::map<uintptr_t, std::string> g_mutexHandles; // handle -> lower-case name

// Clears the outside hold lazily, once its time is up. Example: HoldMutex at tick 1000 for 500 ms,
// and the mutex still exists at 1499 but is gone at 1500. The unsigned subtraction stays right
// across tick wraparound. An entry with no holders stays in the map but reports false.
bool MutexExists(const std::string& lowerName)
{
    auto it = g_mutexes.find(lowerName);
    if (it == g_mutexes.end()) return false;
    Mutex& mutex = it->second;
    if (mutex.heldElsewhere && mutex.heldForMs != fake::kNever && g_tick - mutex.heldSinceTick >= mutex.heldForMs)
        mutex.heldElsewhere = false;
    return mutex.handles > 0 || mutex.heldElsewhere;
}

// Turns '/' into '\' and strips trailing backslashes, but keeps at least three characters so that
// a drive root such as "C:\" survives. For example, "C:/pkg/" becomes "C:\pkg".
std::string Normalize(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
        if (c == '/') c = '\\';
    while (out.size() > 3 && out.back() == '\\')
        out.pop_back();
    return out;
}

// True for anything with a drive letter (including "C:foo") and for UNC paths starting with two
// backslashes.
bool IsAbsolute(const std::string& path)
{
    return (path.size() >= 2 && path[1] == ':') || (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

// A short (8.3) path names the same file as its long form.
std::string LongForm(const std::string& path)
{
    for (const auto& pair : g_shortPaths) {
        const std::string& shortPath = pair.second;
        if (path.size() >= shortPath.size() && Lower(path.substr(0, shortPath.size())) == Lower(shortPath) &&
            (path.size() == shortPath.size() || path[shortPath.size()] == '\\'))
            return pair.first + path.substr(shortPath.size());
    }
    return path;
}

// A path starting with one backslash takes the drive of the current directory: "\x" with "C:\pkg"
// gives "C:\x". Any other relative path is joined to the current directory. Neither "." nor ".."
// is collapsed.
std::string Absolute(const std::string& path)
{
    std::string p = LongForm(Normalize(path));
    if (IsAbsolute(p)) return p;
    if (!p.empty() && p[0] == '\\') return g_currentDirectory.substr(0, 2) + p;
    return g_currentDirectory + "\\" + p;
}

// "C:\pkg" gives "C:\", and "C:\" gives itself, which is what ends AddDirectoryTree's walk. A name
// with no backslash gives "".
std::string Parent(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return "";
    if (slash == 2 && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, slash);
}

bool DirectoryExists(const std::string& path) { return g_directories.count(Lower(Normalize(path))) > 0; }

// Registers the path and every ancestor. It stops when the parent equals the path (a drive root)
// or when the walk reaches "".
void AddDirectoryTree(const std::string& path)
{
    std::string p = Normalize(path);
    while (!p.empty()) {
        g_directories[Lower(p)] = p;
        std::string parent = Parent(p);
        if (parent == p) break;
        p = parent;
    }
}

// Follows the Windows buffer rule. When the buffer is too small, nothing is written and the size
// needed, counting the terminator, is returned. Otherwise the length without the terminator is
// returned. "C:\pkg" gives 7 for a size of 6, and copies and returns 6 for a size of 7.
OsDword CopyOut(const std::string& text, char* buffer, OsDword size)
{
    if (text.size() + 1 > size) return static_cast<OsDword>(text.size() + 1);
    memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<OsDword>(text.size());
}

// Settles a pending state into its target once pendingMs has passed, and writes that back so later
// calls see it settled. Until then the checkpoint climbs by one every checkpointEveryMs and stops
// climbing at checkpointForMs. With pendingMs 3000, every 500 and for 1000: elapsed 700 gives
// checkpoint 1, elapsed 2000 gives 2, and elapsed 3000 gives the target state with checkpoint 0.
OsDword ServiceStateNow(Service& service, OsDword* checkPoint)
{
    *checkPoint = 0;
    if (service.state != OS_SERVICE_STOP_PENDING && service.state != OS_SERVICE_START_PENDING) return service.state;
    OsDword elapsed = g_tick - service.requestTick;
    if (service.setup.pendingMs != fake::kNever && elapsed >= service.setup.pendingMs) {
        service.state = service.target;
        return service.state;
    }
    if (service.setup.checkpointEveryMs > 0) {
        OsDword rising = elapsed < service.setup.checkpointForMs ? elapsed : service.setup.checkpointForMs;
        *checkPoint = rising / service.setup.checkpointEveryMs;
    }
    return service.state;
}

// Zeroes the whole status first, so fields the fake does not model read as 0. The wait hint is
// given only while a change is pending.
void FillStatus(Service& service, OsServiceStatus* status)
{
    memset(status, 0, sizeof *status);
    status->dwServiceType = 0x10;
    status->dwCurrentState = ServiceStateNow(service, &status->dwCheckPoint);
    status->dwWaitHint =
        status->dwCurrentState == OS_SERVICE_STOP_PENDING || status->dwCurrentState == OS_SERVICE_START_PENDING
            ? service.setup.waitHint
            : 0;
}

// Returns nullptr for unknown handles, for manager handles, and for a service no longer in the
// map.
Service* ServiceOf(OsScHandle handle)
{
    auto it = g_scHandles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == g_scHandles.end() || it->second.empty()) return nullptr;
    auto service = g_services.find(it->second);
    return service == g_services.end() ? nullptr : &service->second;
}

// Where CreateProcess finds the program named by a command line's first word(s): the parent's
// current directory, the system directory, the Windows directory; ".exe" added when the name has
// no extension. An unquoted path with blanks is tried at each blank in turn, as Windows does.
bool FindProgram(const std::string& name, std::string* found)
{
    std::string candidate = Normalize(name);
    size_t lastSlash = candidate.find_last_of('\\');
    std::string base = lastSlash == std::string::npos ? candidate : candidate.substr(lastSlash + 1);
    if (base.find('.') == std::string::npos) candidate += ".exe";
    std::vector<std::string> places;
    if (IsAbsolute(candidate) || (!candidate.empty() && candidate[0] == '\\')) {
        places.push_back(Absolute(candidate));
    } else {
        places.push_back(g_currentDirectory + "\\" + candidate);
        places.push_back(g_windowsDirectory + "\\system32\\" + candidate);
        places.push_back(g_windowsDirectory + "\\" + candidate);
    }
    for (const std::string& place : places) {
        if (g_programs.count(Lower(place))) {
            *found = place;
            return true;
        }
    }
    return false;
}

// A quoted name runs to the closing quote, or to the end if there is none. An unquoted "C:\Program
// Files\a.exe x" tries "C:\Program", then "C:\Program Files\a.exe", and so on. The last try is the
// whole line.
bool ResolveCommandLine(const std::string& commandLine, std::string* program)
{
    if (!commandLine.empty() && commandLine[0] == '"') {
        size_t close = commandLine.find('"', 1);
        return FindProgram(commandLine.substr(1, close == std::string::npos ? std::string::npos : close - 1), program);
    }
    size_t blank = 0;
    for (;;) {
        blank = commandLine.find(' ', blank + 1);
        if (FindProgram(commandLine.substr(0, blank), program)) return true;
        if (blank == std::string::npos) return false;
    }
}

// Reports the last valid index, the size minus one, always with 0. An empty table gives -1, so a
// walk finds no elements.
long ByteSourceUpperBound(const void* context, long* upperBound)
{
    *upperBound = static_cast<long>(static_cast<const std::vector<uint8_t>*>(context)->size()) - 1;
    return 0;
}

// The index range is checked on every read, so a visitor that walks past the table's end aborts
// the run.
long ByteSourceElement(const void* context, long index, uint8_t* value)
{
    const auto* bytes = static_cast<const std::vector<uint8_t>*>(context);
    if (index < 0 || static_cast<size_t>(index) >= bytes->size()) {
        // A real SAFEARRAY answers DISP_E_BADINDEX; a walk that asks is at fault, so say so loudly.
        fprintf(stderr, "fake: SMBIOS element %ld read outside 0..%zu\n", index, bytes->size() - 1);
        abort();
    }
    *value = (*bytes)[static_cast<size_t>(index)];
    return 0;
}

} // namespace

namespace fake
{

// Puts every piece of machine state back to its starting value, except the handle counter. The
// Windows and current directories are set last, after the directory map and environment were
// cleared, so their folder trees are registered again.
void Reset()
{
    g_failures.clear();
    g_lastError = 0;
    g_dialogsVisible = true;
    g_localMachine.children.clear();
    g_localMachine.values.clear();
    g_localMachine.readOnly = false;
    g_openKeys.clear();
    g_programs.clear();
    g_started.clear();
    g_processHandles.clear();
    g_services.clear();
    g_scHandles.clear();
    g_serviceRequests.clear();
    g_tick = 1000;
    g_sleeps.clear();
    SetLocalTime(2006, 1, 29, 18, 42, 5);
    g_environment.clear();
    g_directories.clear();
    g_files.clear();
    g_freeDiskSpace = SIZE_MAX;
    g_shortPaths.clear();
    g_delayedDeletes.clear();
    g_copies.clear();
    g_dialogs.clear();
    g_stdout.clear();
    g_outputs.clear();
    g_smbiosTables.clear();
    g_smbiosStatus = 1;
    g_programVersion = "1.0.0.0";
    g_mutexes.clear();
    g_mutexHandles.clear();
    SetWindowsDirectory("C:\\WINDOWS");
    SetCurrentDirectory("C:\\pkg");
}

void AddKey(const std::string& path, View view) { MakeNode(path, view); }

// A value with the same name in any case gets its type and data replaced, keeping its original
// spelling and its enumeration position. Otherwise the value is appended at the end.
void SetValue(const std::string& keyPath, const std::string& name, OsDword type, const std::vector<uint8_t>& data,
              View view)
{
    RegNode* node = MakeNode(keyPath, view);
    for (RegValue& value : node->values) {
        if (SameText(value.name, name)) {
            value.type = type;
            value.data = data;
            return;
        }
    }
    node->values.push_back(RegValue{name, type, data});
}

// The stored bytes are the text plus one zero byte, so reads see a terminated string.
void SetString(const std::string& keyPath, const std::string& name, const std::string& text, View view)
{
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    SetValue(keyPath, name, OS_REG_SZ, data, view);
}

// Stores the value least significant byte first: 0x01020304 becomes 04 03 02 01.
void SetDword(const std::string& keyPath, const std::string& name, OsDword value, View view)
{
    std::vector<uint8_t> data(4);
    for (int i = 0; i < 4; ++i)
        data[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    SetValue(keyPath, name, OS_REG_DWORD, data, view);
}

// Creates the key if it is missing, then marks only that key. Its subkeys stay writable.
void MakeKeyReadOnly(const std::string& path, View view) { MakeNode(path, view)->readOnly = true; }

// Lets a test check that every key the program opened was closed again.
int OpenKeyCount() { return static_cast<int>(g_openKeys.size()); }

// Also registers the program's folder, so directory checks and a start with that folder as the
// working directory succeed.
void AddProgram(const std::string& path, OsDword exitCode)
{
    g_programs[Lower(Normalize(path))] = Program{exitCode};
    AddDirectoryTree(Parent(Normalize(path)));
}

const std::vector<Started>& StartedProcesses() { return g_started; }

// Counts process, thread and mutex handles. Service handles have their own count.
int OpenHandleCount() { return static_cast<int>(g_processHandles.size() + g_mutexHandles.size()); }

void AddService(const std::string& name, const ServiceSetup& setup)
{
    // State and target both start at the given state, with the pending clock running from now. A
    // service added as pending therefore settles pendingMs after it was added.
    g_services[Lower(name)] = Service{name, setup, setup.state, setup.state, g_tick};
}

// Returns 0 for an unknown service. Asking can settle a pending service, just as a query by the
// program would.
OsDword ServiceState(const std::string& name)
{
    auto it = g_services.find(Lower(name));
    if (it == g_services.end()) return 0;
    OsDword checkPoint = 0;
    return ServiceStateNow(it->second, &checkPoint);
}

const std::vector<ServiceRequest>& ServiceRequests() { return g_serviceRequests; }

int OpenServiceHandleCount() { return static_cast<int>(g_scHandles.size()); }

void SetTickCount(OsDword tick) { g_tick = tick; }
OsDword TickCount() { return g_tick; }
const std::vector<OsDword>& Sleeps() { return g_sleeps; }

// The third and last fields are left at 0.
void SetLocalTime(int year, int month, int day, int hour, int minute, int second)
{
    g_localTime = OsSystemTime{static_cast<uint16_t>(year),
                               static_cast<uint16_t>(month),
                               0,
                               static_cast<uint16_t>(day),
                               static_cast<uint16_t>(hour),
                               static_cast<uint16_t>(minute),
                               static_cast<uint16_t>(second),
                               0};
}

// Also sets the "windir" variable and registers the system32 tree, which covers the Windows
// directory and its drive root.
void SetWindowsDirectory(const std::string& path)
{
    g_windowsDirectory = path;
    g_environment["windir"] = path;
    AddDirectoryTree(path + "\\system32");
}

// Stored as given, without normalizing. FindProgram and Absolute join names to it as they stand.
void SetCurrentDirectory(const std::string& path)
{
    g_currentDirectory = path;
    AddDirectoryTree(path);
}

void SetEnvironment(const std::string& name, const std::string& value) { g_environment[Lower(name)] = value; }

void AddDirectory(const std::string& path) { AddDirectoryTree(Absolute(path)); }

// Replaces any existing file at that path and registers its folders.
void AddFile(const std::string& path, const std::string& content)
{
    std::string p = Absolute(path);
    AddDirectoryTree(Parent(p));
    g_files[Lower(p)] = FileEntry{p, content};
}

bool FileExists(const std::string& path) { return g_files.count(Lower(Absolute(path))) > 0; }

// A missing file reads as "", just like an empty one. FileExists tells the two apart.
std::string FileContent(const std::string& path)
{
    auto it = g_files.find(Lower(Absolute(path)));
    return it == g_files.end() ? "" : it->second.content;
}

void SetShortPath(const std::string& longPath, const std::string& shortPath)
{
    g_shortPaths[Lower(Normalize(longPath))] = shortPath;
}

const std::vector<std::string>& DelayedDeletes() { return g_delayedDeletes; }
const std::vector<Copy>& Copies() { return g_copies; }
void SetFreeDiskSpace(size_t bytes) { g_freeDiskSpace = bytes; }
const std::vector<Dialog>& Dialogs() { return g_dialogs; }

void SetDialogsVisible(bool visible) { g_dialogsVisible = visible; }
const std::string& Stdout() { return g_stdout; }
const std::vector<Output>& Outputs() { return g_outputs; }

void SetSmbiosTables(const std::vector<std::optional<std::vector<uint8_t>>>& tables, long status)
{
    g_smbiosTables = tables;
    g_smbiosStatus = status;
}

void SetProgramVersion(const std::string& version) { g_programVersion = version; }

// Calling again restarts the hold from the current tick with the new length.
void HoldMutex(const std::string& name, OsDword forMs)
{
    Mutex& mutex = g_mutexes[Lower(name)];
    mutex.heldElsewhere = true;
    mutex.heldSinceTick = g_tick;
    mutex.heldForMs = forMs;
}

bool MutexHeld(const std::string& name) { return MutexExists(Lower(name)); }

// The name is checked first, so a misspelt call stops the run instead of injecting nothing.
void Fail(const std::string& call, long error, int skip, int times)
{
    RequireFailableCall("fake::Fail", call.c_str());
    g_failures[call] = FailRule{error, skip, times};
}

} // namespace fake

// ---- The seam ----

void OsGetLocalTime(OsSystemTime* time) { *time = g_localTime; }

OsDword OsGetCurrentDirectory(OsDword size, char* buffer)
{
    if (FailsWithLastError("OsGetCurrentDirectory")) return 0;
    return CopyOut(g_currentDirectory, buffer, size);
}

OsDword OsGetSystemWindowsDirectory(char* buffer, OsDword size)
{
    if (FailsWithLastError("OsGetSystemWindowsDirectory")) return 0;
    return CopyOut(g_windowsDirectory, buffer, size);
}

// Existence is checked on the absolute long form, but the short form is looked up by the
// normalized path as passed. When there is no short form, the path is returned exactly as passed.
OsDword OsGetShortPathName(const char* longPath, char* shortPath, OsDword size)
{
    if (FailsWithLastError("OsGetShortPathName")) return 0;
    std::string key = Lower(Absolute(longPath));
    if (!g_files.count(key) && !g_directories.count(key)) {
        g_lastError = OS_ERROR_FILE_NOT_FOUND;
        return 0;
    }
    auto it = g_shortPaths.find(Lower(Normalize(longPath)));
    return CopyOut(it == g_shortPaths.end() ? std::string(longPath) : it->second, shortPath, size);
}

// Records the deletion only. The file stays in the machine's files, as it would until a reboot.
int OsMoveFileEx(const char* existingFile, const char* newFile, OsDword flags)
{
    if (FailsWithLastError("OsMoveFileEx")) return 0;
    if (newFile == nullptr && (flags & OS_MOVEFILE_DELAY_UNTIL_REBOOT)) {
        g_delayedDeletes.push_back(existingFile);
        return 1;
    }
    g_lastError = OS_ERROR_INVALID_PARAMETER; // the programs only ever schedule deletions
    return 0;
}

// Checks in this order: missing source, missing target folder, then an existing target when
// failIfExists is set. The record keeps both names as passed, not resolved.
int OsCopyFile(const char* existingFile, const char* newFile, int failIfExists)
{
    if (FailsWithLastError("OsCopyFile")) return 0;
    auto source = g_files.find(Lower(Absolute(existingFile)));
    if (source == g_files.end()) {
        g_lastError = OS_ERROR_FILE_NOT_FOUND;
        return 0;
    }
    std::string target = Absolute(newFile);
    if (!DirectoryExists(Parent(target))) {
        g_lastError = OS_ERROR_PATH_NOT_FOUND;
        return 0;
    }
    if (failIfExists && g_files.count(Lower(target))) {
        g_lastError = 80; // ERROR_FILE_EXISTS
        return 0;
    }
    g_files[Lower(target)] = FileEntry{target, source->second.content};
    g_copies.push_back(fake::Copy{existingFile, newFile});
    return 1;
}

// This call returns 0 without touching the last error, both on injected failure and on bad paths.
// Paths of 260 or more characters are refused. The file is made on its first append. With 10 bytes
// free, a 15-byte append writes 10, records those 10, leaves 0 free and returns 0.
int OsAppendToFile(const char* path, const char* data, size_t length)
{
    long error = 0;
    if (ShouldFail("OsAppendToFile", &error)) return 0;
    std::string p = path;
    if (p.empty() || p.size() >= 260) return 0;
    std::string full = Absolute(p);
    if (!DirectoryExists(Parent(full))) return 0;
    FileEntry& file = g_files[Lower(full)];
    if (file.path.empty()) file.path = full;
    size_t written = length < g_freeDiskSpace ? length : g_freeDiskSpace;
    g_freeDiskSpace -= written;
    file.content.append(data, written);
    g_outputs.push_back(fake::Output{file.path, std::string(data, written)});
    return written == length;
}

// Never fails and ignores the disk space budget.
void OsWriteStdout(const char* data, size_t length)
{
    g_stdout.append(data, length);
    g_outputs.push_back(fake::Output{"stdout", std::string(data, length)});
}

// ---- Who sees a dialog, and the last error ----
int OsCanShowDialog(void) { return g_dialogsVisible ? 1 : 0; }

OsDword OsGetLastError(void) { return g_lastError; }

// Every visible box is recorded and answered with OK.
int OsMessageBox(void*, const char* text, const char* caption, unsigned type)
{
    if (!g_dialogsVisible) {
        fprintf(stderr, "fake: message box \"%s\" (%s) where no one can see it: on Windows it never returns\n", caption,
                text);
        abort();
    }
    g_dialogs.push_back(fake::Dialog{text, caption, type});
    return OS_IDOK;
}

// Registry calls return their error code instead of setting the last error, so an injected error
// is returned directly.
long OsRegOpenKeyEx(OsKey root, const char* subKey, OsDword, OsDword access, OsKey* result)
{
    long error = 0;
    if (ShouldFail("OsRegOpenKeyEx", &error)) return error;
    RegNode* parent = ResolveKey(root);
    if (!parent) return OS_ERROR_INVALID_HANDLE;
    // The view is this call's own, as on Windows: the programs are 32-bit, so without
    // KEY_WOW64_64KEY a path through HKLM\SOFTWARE lands in the 32-bit view.
    fake::View view = access & OS_KEY_WOW64_64KEY ? fake::View64 : fake::View32;
    RegNode* node = FindNode(parent, subKey ? subKey : "", view);
    if (!node) return OS_ERROR_FILE_NOT_FOUND;
    // Read-only keys accept only read access, with or without a view flag. Any other bit is
    // refused.
    if (node->readOnly && (access & ~static_cast<OsDword>(OS_KEY_READ | OS_KEY_WOW64_64KEY | OS_KEY_WOW64_32KEY)))
        return OS_ERROR_ACCESS_DENIED;
    uintptr_t handle = g_nextHandle += 4;
    g_openKeys[handle] = node;
    *result = reinterpret_cast<OsKey>(handle);
    return OS_ERROR_SUCCESS;
}

// A null or empty name finds the value named "". With a null data pointer, the call reports just
// the size. A 4-byte value read into a size of 2 sets the size to 4 and returns OS_ERROR_MORE_DATA
// without copying.
long OsRegQueryValueEx(OsKey key, const char* valueName, OsDword* type, uint8_t* data, OsDword* size)
{
    long error = 0;
    if (ShouldFail("OsRegQueryValueEx", &error)) return error;
    RegNode* open = ResolveKey(key);
    if (!open) return OS_ERROR_INVALID_HANDLE;
    std::string name = valueName ? valueName : "";
    for (const RegValue& value : open->values) {
        if (!SameText(value.name, name)) continue;
        OsDword length = static_cast<OsDword>(value.data.size());
        if (type) *type = value.type;
        if (data == nullptr) {
            if (size) *size = length;
            return OS_ERROR_SUCCESS;
        }
        if (size == nullptr) return OS_ERROR_INVALID_PARAMETER;
        if (*size < length) {
            *size = length;
            return OS_ERROR_MORE_DATA;
        }
        if (length) memcpy(data, value.data.data(), length);
        *size = length;
        return OS_ERROR_SUCCESS;
    }
    return OS_ERROR_FILE_NOT_FOUND;
}

// Unlike CopyOut, a buffer that is too small leaves *size unchanged. On success, the size excludes
// the terminator.
static long EnumName(const std::string& name, char* buffer, OsDword* size)
{
    if (name.size() + 1 > *size) return OS_ERROR_MORE_DATA;
    memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<OsDword>(name.size());
    return OS_ERROR_SUCCESS;
}

// Indexes the children in enumeration order. OS_ERROR_NO_MORE_ITEMS marks the end of the walk.
long OsRegEnumKeyEx(OsKey key, OsDword index, char* name, OsDword* nameSize)
{
    long error = 0;
    if (ShouldFail("OsRegEnumKeyEx", &error)) return error;
    RegNode* open = ResolveKey(key);
    if (!open) return OS_ERROR_INVALID_HANDLE;
    if (index >= open->children.size()) return OS_ERROR_NO_MORE_ITEMS;
    return EnumName(open->children[index]->name, name, nameSize);
}

long OsRegEnumValue(OsKey key, OsDword index, char* name, OsDword* nameSize)
{
    long error = 0;
    if (ShouldFail("OsRegEnumValue", &error)) return error;
    RegNode* open = ResolveKey(key);
    if (!open) return OS_ERROR_INVALID_HANDLE;
    if (index >= open->values.size()) return OS_ERROR_NO_MORE_ITEMS;
    return EnumName(open->values[index].name, name, nameSize);
}

// Closing the root is always accepted. Closing any key handle a second time fails with
// OS_ERROR_INVALID_HANDLE.
long OsRegCloseKey(OsKey key)
{
    if (key == OS_HKEY_LOCAL_MACHINE) return OS_ERROR_SUCCESS;
    return g_openKeys.erase(reinterpret_cast<uintptr_t>(key)) == 1 ? OS_ERROR_SUCCESS : OS_ERROR_INVALID_HANDLE;
}

// The caller's command line is recorded as given, along with the resolved program and the
// directory. The process handle carries the program's exit code and the thread handle carries 0.
// The first process started gets id 104 and thread id 105.
int OsCreateProcess(char* commandLine, OsDword, const char* currentDirectory, OsProcessInformation* info)
{
    if (FailsWithLastError("OsCreateProcess")) return 0;
    std::string program;
    if (!ResolveCommandLine(commandLine, &program)) {
        g_lastError = OS_ERROR_FILE_NOT_FOUND;
        return 0;
    }
    std::string directory = currentDirectory ? currentDirectory : g_currentDirectory;
    if (!DirectoryExists(directory)) {
        g_lastError = 267; // ERROR_DIRECTORY
        return 0;
    }
    g_started.push_back(fake::Started{commandLine, directory, program});
    uintptr_t process = g_nextHandle += 4;
    uintptr_t thread = g_nextHandle += 4;
    g_processHandles[process] = g_programs[Lower(program)].exitCode;
    g_processHandles[thread] = 0;
    info->hProcess = reinterpret_cast<OsHandle>(process);
    info->hThread = reinterpret_cast<OsHandle>(thread);
    info->dwProcessId = static_cast<OsDword>(g_started.size() * 4 + 100);
    info->dwThreadId = info->dwProcessId + 1;
    return 1;
}

// Every fake process has already ended, so any known process or thread handle is signalled at once
// and the timeout is ignored. Mutex handles are not here, so a wait on one fails.
OsDword OsWaitForSingleObject(OsHandle handle, OsDword)
{
    if (FailsWithLastError("OsWaitForSingleObject")) return OS_WAIT_FAILED;
    return g_processHandles.count(reinterpret_cast<uintptr_t>(handle)) ? OS_WAIT_OBJECT_0 : OS_WAIT_FAILED;
}

int OsGetExitCodeProcess(OsHandle process, OsDword* exitCode)
{
    if (FailsWithLastError("OsGetExitCodeProcess")) return 0;
    auto it = g_processHandles.find(reinterpret_cast<uintptr_t>(process));
    if (it == g_processHandles.end()) {
        g_lastError = OS_ERROR_INVALID_HANDLE;
        return 0;
    }
    *exitCode = it->second;
    return 1;
}

// The mutex entry stays after its last handle closes. MutexExists then reports it gone unless
// another process still holds it.
int OsCloseHandle(OsHandle handle)
{
    if (g_processHandles.erase(reinterpret_cast<uintptr_t>(handle)) == 1) return 1;
    auto mutex = g_mutexHandles.find(reinterpret_cast<uintptr_t>(handle));
    if (mutex != g_mutexHandles.end()) {
        --g_mutexes[mutex->second].handles;
        g_mutexHandles.erase(mutex);
        return 1;
    }
    g_lastError = OS_ERROR_INVALID_HANDLE;
    return 0;
}

// ---- Files by name, named mutexes, the program's version ----
OsDword OsGetFileAttributes(const char* path)
{
    if (FailsWithLastError("OsGetFileAttributes")) return OS_INVALID_FILE_ATTRIBUTES;
    // Programs count as files even when they were never added with AddFile.
    std::string full = Lower(Absolute(path));
    if (g_files.count(full) || g_programs.count(full)) return 0x20; // FILE_ATTRIBUTE_ARCHIVE
    if (DirectoryExists(full)) return OS_FILE_ATTRIBUTE_DIRECTORY;
    g_lastError = OS_ERROR_FILE_NOT_FOUND;
    return OS_INVALID_FILE_ATTRIBUTES;
}

static OsHandle NewMutexHandle(const std::string& lowerName)
{
    uintptr_t handle = g_nextHandle += 4;
    ++g_mutexes[lowerName].handles;
    g_mutexHandles[handle] = lowerName;
    return reinterpret_cast<OsHandle>(handle);
}

// Returns a new handle even when the mutex already exists. The caller learns of the earlier holder
// only from the last error, which is cleared otherwise.
OsHandle OsCreateMutex(const char* name)
{
    if (FailsWithLastError("OsCreateMutex")) return nullptr;
    std::string lowerName = Lower(name);
    bool existed = MutexExists(lowerName);
    OsHandle handle = NewMutexHandle(lowerName);
    g_lastError = existed ? OS_ERROR_ALREADY_EXISTS : 0;
    return handle;
}

// Opening needs an existing mutex, whether held by this process or by another.
OsHandle OsOpenMutex(const char* name)
{
    if (FailsWithLastError("OsOpenMutex")) return nullptr;
    std::string lowerName = Lower(name);
    if (!MutexExists(lowerName)) {
        g_lastError = OS_ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return NewMutexHandle(lowerName);
}

// Fails when the version is empty or when the buffer leaves no room for the terminator.
int OsGetProgramVersion(char* text, size_t size)
{
    if (g_programVersion.empty() || g_programVersion.size() >= size) return 0;
    memcpy(text, g_programVersion.c_str(), g_programVersion.size() + 1);
    return 1;
}

OsScHandle OsOpenSCManager(const char*, const char*, OsDword)
{
    if (FailsWithLastError("OsOpenSCManager")) return nullptr;
    uintptr_t handle = g_nextHandle += 4;
    g_scHandles[handle] = "";
    return reinterpret_cast<OsScHandle>(handle);
}

// Only a manager handle is accepted. A service handle passed here fails with
// OS_ERROR_INVALID_HANDLE.
OsScHandle OsOpenService(OsScHandle manager, const char* serviceName, OsDword)
{
    if (FailsWithLastError("OsOpenService")) return nullptr;
    auto it = g_scHandles.find(reinterpret_cast<uintptr_t>(manager));
    if (it == g_scHandles.end() || !it->second.empty()) {
        g_lastError = OS_ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (!g_services.count(Lower(serviceName))) {
        g_lastError = OS_ERROR_SERVICE_DOES_NOT_EXIST;
        return nullptr;
    }
    uintptr_t handle = g_nextHandle += 4;
    g_scHandles[handle] = Lower(serviceName);
    return reinterpret_cast<OsScHandle>(handle);
}

int OsQueryServiceStatus(OsScHandle service, OsServiceStatus* status)
{
    if (FailsWithLastError("OsQueryServiceStatus")) return 0;
    Service* s = ServiceOf(service);
    if (!s) {
        g_lastError = OS_ERROR_INVALID_HANDLE;
        return 0;
    }
    FillStatus(*s, status);
    return 1;
}

// The request is recorded before the checks, so refused starts are visible to tests. A refusal is
// checked before the state. A pendingMs of 0 goes straight to running.
int OsStartService(OsScHandle service, OsDword, const char**)
{
    if (FailsWithLastError("OsStartService")) return 0;
    Service* s = ServiceOf(service);
    if (!s) {
        g_lastError = OS_ERROR_INVALID_HANDLE;
        return 0;
    }
    g_serviceRequests.push_back(fake::ServiceRequest{s->name, "start"});
    OsDword checkPoint = 0;
    if (s->setup.refuseStart) {
        g_lastError = 1058; // ERROR_SERVICE_DISABLED
        return 0;
    }
    if (ServiceStateNow(*s, &checkPoint) != OS_SERVICE_STOPPED) {
        g_lastError = OS_ERROR_SERVICE_ALREADY_RUNNING;
        return 0;
    }
    s->state = s->setup.pendingMs == 0 ? OS_SERVICE_RUNNING : OS_SERVICE_START_PENDING;
    s->target = OS_SERVICE_RUNNING;
    s->requestTick = g_tick;
    return 1;
}

// Only stop is modelled. The request is recorded after the control check but before the refusal
// and state checks, and the status is filled only on success.
int OsControlService(OsScHandle service, OsDword control, OsServiceStatus* status)
{
    if (FailsWithLastError("OsControlService")) return 0;
    Service* s = ServiceOf(service);
    if (!s) {
        g_lastError = OS_ERROR_INVALID_HANDLE;
        return 0;
    }
    if (control != OS_SERVICE_CONTROL_STOP) {
        g_lastError = OS_ERROR_INVALID_SERVICE_CONTROL;
        return 0;
    }
    g_serviceRequests.push_back(fake::ServiceRequest{s->name, "stop"});
    OsDword checkPoint = 0;
    OsDword state = ServiceStateNow(*s, &checkPoint);
    if (s->setup.refuseStop) {
        g_lastError = OS_ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
        return 0;
    }
    if (state == OS_SERVICE_STOPPED) {
        g_lastError = 1062; // ERROR_SERVICE_NOT_ACTIVE
        return 0;
    }
    s->state = s->setup.pendingMs == 0 ? OS_SERVICE_STOPPED : OS_SERVICE_STOP_PENDING;
    s->target = OS_SERVICE_STOPPED;
    s->requestTick = g_tick;
    FillStatus(*s, status);
    return 1;
}

int OsCloseServiceHandle(OsScHandle handle)
{
    // Even with an injected failure the handle is removed, so OpenServiceHandleCount no longer
    // counts it.
    if (FailsWithLastError("OsCloseServiceHandle")) {
        g_scHandles.erase(reinterpret_cast<uintptr_t>(handle));
        return 0;
    }
    if (g_scHandles.erase(reinterpret_cast<uintptr_t>(handle)) == 1) return 1;
    g_lastError = OS_ERROR_INVALID_HANDLE;
    return 0;
}

OsDword OsGetTickCount(void) { return g_tick; }

// Sleeping moves the fake clock forward by exactly the time asked for. That is how polling loops
// see pending services settle and outside mutex holds run out.
void OsSleep(OsDword milliseconds)
{
    g_sleeps.push_back(milliseconds);
    g_tick += milliseconds;
}

// Each table present is handed to the visitor through a byte source that points into
// g_smbiosTables. That source is only valid during the visit.
long OsReadRawSmbiosTables(OsSmbiosTableVisitor visit, void* visitorContext)
{
    if (g_smbiosStatus < 0) return g_smbiosStatus;
    for (const auto& table : g_smbiosTables) {
        if (!table) continue;
        OsByteSource source{ByteSourceUpperBound, ByteSourceElement, &*table};
        visit(&source, visitorContext);
    }
    return g_smbiosStatus;
}

// The fake loads no DLL, so there is no search to limit.
void OsLimitDllSearchToSystemDirectory(void) {}
