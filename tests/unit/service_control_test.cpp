// Stopping and starting services: each log line in order, the results, the requests sent, the polling
// of pending services on the virtual clock, and the handles closed.
#include <string>
#include <vector>

#include "installer/installer_output.h"
#include "installer/service_control.h"
#include "installer/service_wait.h"
#include "tests/unit/machine_test.h"

namespace
{

// The service every table row installs; the expected log lines and requests spell this name out,
// so changing it means changing them too.
const char kService[] = "QRBIPC";

// Builds a fake service setup from the state it starts in, how long it stays pending after a
// request, and the wait hint it reports. fake::kNever as pendingMs keeps it pending for the whole
// test.
fake::ServiceSetup Behaviour(OsDword state, OsDword pendingMs = 0, OsDword waitHint = 0)
{
    fake::ServiceSetup setup;
    setup.state = state;
    setup.pendingMs = pendingMs;
    setup.waitHint = waitHint;
    return setup;
}

// Same setup, but the fake refuses both stop and start requests. The request is still recorded, as
// the "stop refused" rows expect.
fake::ServiceSetup Refusing(OsDword state)
{
    fake::ServiceSetup setup = Behaviour(state);
    setup.refuseStop = true;
    setup.refuseStart = true;
    return setup;
}

// The operations as the installer runs them, with its output.
ServiceResult StopService(const char* name, ServiceOutcome* outcome)
{
    // A fresh installer output for each call, so the operation logs exactly as the installer
    // would. Check then reads kInstallerLog and expects nothing on stdout.
    Output output = MakeInstallerOutput();
    return StopNamedService(output, name, outcome);
}
ServiceResult StartService(const char* name, ServiceOutcome* outcome)
{
    Output output = MakeInstallerOutput();
    return StartNamedService(output, name, outcome);
}

// The operations without their outcome, which the test of the outcomes looks at.
ServiceResult Stop(const char* name) { return StopService(name, nullptr); }
// Passing a null outcome gives these the one-argument shape that Check's operation pointer takes.
ServiceResult Start(const char* name) { return StartService(name, nullptr); }

// The messages both operations give for the same failures.
const char kNoManager[] = "Failed to open a handle to the SC Manager Database";
// Shared by both operations: Check compares whole logs, so the same text must appear in both
// tables.
const char kQueryFailed[] = "Failed to query the service status";
// Expected as the last log line when closing fails, after the operation has already logged its own
// outcome.
const char kCloseFailed[] = "Failed to close a handle to the SC Manager Database";

// One table row: the machine it runs on (installed or not, and the service's behaviour), an
// optional failing seam call, the expected result, the complete log, and the requests sent to the
// service.
struct Case {
    const char* label;
    bool installed;
    fake::ServiceSetup setup;
    const char* failCall; // a seam call that fails, after failSkip calls of it succeed
    // 0 fails the first call. For OsQueryServiceStatus, 1 lets the query before the request
    // succeed and fails the one after it.
    int failSkip;
    ServiceResult result;
    std::vector<std::string> log;
    std::vector<std::string> requests;
};

// Runs every table row through the same set of checks, so the stop and start tables differ only in
// their rows.
class ServiceControlTest : public MachineTest
{
  protected:
    // Runs the case's operation on its machine and checks what came of it; called through TRACED.
    void Check(const Case& c, ServiceResult (*operation)(const char*), const char* name = kService)
    {
        // The fake machine is reset at the start of each row, so a service or failure set up by an
        // earlier row cannot leak into this one.
        fake::Reset();
        if (c.installed) fake::AddService(name, c.setup);
        // The failing call returns access denied after failSkip successful calls of it.
        if (c.failCall) fake::Fail(c.failCall, OS_ERROR_ACCESS_DENIED, c.failSkip);
        EXPECT_EQ(operation(name), c.result);
        EXPECT_EQ(LogMessages(kInstallerLog), c.log);
        EXPECT_EQ(fake::Stdout(), ""); // the installer's console is off
        EXPECT_EQ(Requests(), c.requests);
        // Every service handle opened must be closed again, on the failure paths as well as on
        // success.
        EXPECT_EQ(fake::OpenServiceHandleCount(), 0);
    }
};

TEST_F(ServiceControlTest, StopReportsEachOutcomeInItsWords)
{
    // Every stop log begins with this line, even when the stop fails at once; the start log has no
    // such line.
    const std::string opening = "Attempting to STOP the QRBIPC service";
    const fake::ServiceSetup running = Behaviour(OS_SERVICE_RUNNING);
    const fake::ServiceSetup staysPending = Behaviour(OS_SERVICE_RUNNING, fake::kNever);
    // A 30000 ms hint gives a poll interval of 3000 ms, a tenth of it. The polling row below fails
    // the query partway through this wait.
    const fake::ServiceSetup staysPendingWithHint = Behaviour(OS_SERVICE_RUNNING, fake::kNever, 30000);
    const std::string stopped = "Successfully stopped the QRBIPC service";
    const std::string notStopped = "Failed to stop the QRBIPC service";
    const std::string noService = "The QRBIPC service does not exist as an installed service";
    const std::vector<std::string> stop = {"stop QRBIPC"};
    const std::vector<std::string> none;
    const ServiceResult done = kServiceOperationDone, failed = kServiceControlFailed, notOpened = kServiceNotOpened,
                        notClosed = kServiceManagerNotClosed;
    // "Service cannot be opened" is reported like a service that is not installed, but a manager
    // that cannot be opened gives kServiceControlFailed. In the last row, failSkip 1 lets the
    // first close succeed and fails the manager's close, so the stop is logged as done before
    // kCloseFailed.
    const Case cases[] = {
        {"already stopped",
         true,
         Behaviour(OS_SERVICE_STOPPED),
         nullptr,
         0,
         done,
         {opening, "The QRBIPC service is already stopped"},
         none},
        {"stops", true, running, nullptr, 0, done, {opening, stopped}, stop},
        {"stays stop pending", true, staysPending, nullptr, 0, done, {opening, notStopped}, stop},
        {"not installed", false, running, nullptr, 0, notOpened, {opening, noService}, none},
        {"service cannot be opened", true, running, "OsOpenService", 0, notOpened, {opening, noService}, none},
        {"manager cannot be opened", true, running, "OsOpenSCManager", 0, failed, {opening, kNoManager}, none},
        {"first status query fails", true, running, "OsQueryServiceStatus", 0, failed, {opening, kQueryFailed}, none},
        {"stop refused",
         true,
         Refusing(OS_SERVICE_RUNNING),
         nullptr,
         0,
         failed,
         {opening, "Failed to send the control value to the service"},
         stop},
        {"status query after the request fails",
         true,
         running,
         "OsQueryServiceStatus",
         1,
         failed,
         {opening, kQueryFailed},
         stop},
        {"query fails while polling: the last state read decides",
         true,
         staysPendingWithHint,
         "OsQueryServiceStatus",
         2,
         done,
         {opening, notStopped},
         stop},
        {"manager handle cannot be closed",
         true,
         running,
         "OsCloseServiceHandle",
         1,
         notClosed,
         {opening, stopped, kCloseFailed},
         stop},
    };
    for (const Case& c : cases) {
        // Tags any failure with the row's label, since the checks sit inside a shared helper.
        SCOPED_TRACE(c.label);
        TRACED(Check(c, Stop));
    }
}

TEST_F(ServiceControlTest, StopAndStartTellWhatTheyDidToTheService)
{
    // in the wanted state at the end, stop accepted by this call
    const ServiceOutcome stoppedByThisCall = {true, true}, stillStopping = {false, true}, foundStopped = {true, false},
                         notOpened = {false, false}, untouched = {false, false}, running = {true, false};
    const struct {
        const char* label;
        ServiceResult (*operation)(const char*, ServiceOutcome*);
        bool installed;
        fake::ServiceSetup setup;
        const char* failCall;
        int failSkip;
        ServiceOutcome outcome;
    } cases[] = {
        {"stops", StopService, true, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, stoppedByThisCall},
        {"accepted but still stop pending", StopService, true, Behaviour(OS_SERVICE_RUNNING, fake::kNever), nullptr, 0,
         stillStopping},
        {"accepted, then its status cannot be read", StopService, true, Behaviour(OS_SERVICE_RUNNING),
         "OsQueryServiceStatus", 1, stillStopping},
        {"already stopped", StopService, true, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, foundStopped},
        {"not installed", StopService, false, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, notOpened},
        {"stop refused", StopService, true, Refusing(OS_SERVICE_RUNNING), nullptr, 0, untouched},
        {"manager cannot be opened", StopService, true, Behaviour(OS_SERVICE_RUNNING), "OsOpenSCManager", 0, notOpened},
        {"starts", StartService, true, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, running},
        {"already running", StartService, true, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, running},
        {"stays start pending", StartService, true, Behaviour(OS_SERVICE_STOPPED, fake::kNever), nullptr, 0, untouched},
        {"not installed, on start", StartService, false, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, notOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        if (c.installed) fake::AddService(kService, c.setup);
        if (c.failCall) fake::Fail(c.failCall, OS_ERROR_ACCESS_DENIED, c.failSkip);
        // Each field starts as the opposite of its expected value. A field the operation never
        // writes therefore fails the check instead of passing on its starting value.
        ServiceOutcome outcome = {!c.outcome.inWantedState, !c.outcome.stopAccepted};
        (void)c.operation(kService, &outcome); // this test reads the outcome; the result has a test of its own
        // "Accepted, then its status cannot be read" expects {false, true}: the stop was accepted,
        // but the service was never seen in the wanted state.
        EXPECT_EQ(outcome.inWantedState, c.outcome.inWantedState);
        EXPECT_EQ(outcome.stopAccepted, c.outcome.stopAccepted);
    }
}

// No service is added here, so this name is not installed and the call ends as kServiceNotOpened.
TEST_F(ServiceControlTest, NotInstalledMessageNamesTheServiceInFull)
{
    EXPECT_EQ(StopService("QRBSERVER", nullptr), kServiceNotOpened);
    std::vector<std::string> log = LogMessages(kInstallerLog);
    // Two lines: the opening line, then the not-installed message.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "The QRBSERVER service does not exist as an installed service");
    // 60 is the character count of the whole sentence, so a longer service name must still come
    // through in full.
    EXPECT_EQ(log[1].size(), 60u);
}

// The start's opening line goes to the console alone, which the installer keeps off: the log has only
// the outcome.
TEST_F(ServiceControlTest, StartReportsEachOutcomeInItsWords)
{
    const fake::ServiceSetup stopped = Behaviour(OS_SERVICE_STOPPED);
    const std::string started = "Successfully started service";
    const std::string startFailed = "Failed to start service";
    // Start requests are recorded as "start <name>", just as stops are recorded as "stop <name>".
    const std::vector<std::string> start = {"start QRBIPC"};
    const std::vector<std::string> none;
    const ServiceResult done = kServiceOperationDone, failed = kServiceControlFailed, notOpened = kServiceNotOpened,
                        notClosed = kServiceManagerNotClosed;
    // Start's not-installed message differs from stop's. A refused start logs the same line as a
    // start that stays pending, but returns kServiceControlFailed instead of done.
    const Case cases[] = {
        {"already running",
         true,
         Behaviour(OS_SERVICE_RUNNING),
         nullptr,
         0,
         done,
         {"The service is already running"},
         none},
        {"starts", true, stopped, nullptr, 0, done, {started}, start},
        {"stays start pending",
         true,
         Behaviour(OS_SERVICE_STOPPED, fake::kNever),
         nullptr,
         0,
         done,
         {startFailed},
         start},
        {"not installed", false, stopped, nullptr, 0, notOpened, {"Failed to open a handle to the Service"}, none},
        {"manager cannot be opened", true, stopped, "OsOpenSCManager", 0, failed, {kNoManager}, none},
        {"first status query fails", true, stopped, "OsQueryServiceStatus", 0, failed, {kQueryFailed}, none},
        {"start refused", true, Refusing(OS_SERVICE_STOPPED), nullptr, 0, failed, {startFailed}, start},
        {"status query after the request fails",
         true,
         stopped,
         "OsQueryServiceStatus",
         1,
         failed,
         {kQueryFailed},
         start},
        {"manager handle cannot be closed",
         true,
         stopped,
         "OsCloseServiceHandle",
         1,
         notClosed,
         {started, kCloseFailed},
         start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TRACED(Check(c, Start));
    }
}

// The interval is the wait hint divided by ten, clamped to 1000 to 10000 ms. For example, 10009 /
// 10 truncates to 1000, 99999 gives 9999, and 0xFFFFFFFF clamps to 10000.
TEST_F(ServiceControlTest, PollIntervalIsATenthOfTheWaitHintWithin1To10Seconds)
{
    struct Interval {
        OsDword waitHint;
        OsDword interval;
    };
    // clang-format off
    const Interval cases[] = {
        {0,           1000},
        {9999,        1000},
        {10000,       1000},
        {10009,       1000},
        {30000,       3000},
        {99999,       9999},
        {100000,      10000},
        {200000,      10000},
        {0xFFFFFFFFu, 10000},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE("wait hint " + std::to_string(c.waitHint));
        EXPECT_EQ(PendingServicePollInterval(c.waitHint), c.interval);
    }
}

// The wait goes on while tick minus startTick, in unsigned arithmetic, is at most the wait hint. A
// checkpoint higher than the last one restarts the allowance from the current tick.
TEST_F(ServiceControlTest, WaitEndsOnlyAfterMoreThanTheWaitHintWithoutProgress)
{
    const struct {
        const char* label;
        OsDword startTick, lastCheckPoint;
        OsDword tick, checkPoint, waitHint;
        bool goOn;
        OsDword startTickAfter;
    } cases[] = {
        {"within the allowance", 1000, 3, 31000, 3, 30000, true, 1000},
        {"just past it", 1000, 3, 31001, 3, 30000, false, 1000},
        {"progress restarts the allowance", 1000, 3, 90000, 4, 30000, true, 90000},
        {"a lower checkpoint is no progress", 1000, 3, 90000, 2, 30000, false, 1000},
        {"tick wrapped, within", 0xFFFFF000u, 0, 0x00001000u, 0, 30000, true, 0xFFFFF000u},
        {"tick wrapped, past", 0xFFFFF000u, 0, 30000, 0, 30000, false, 0xFFFFF000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PendingServiceWait wait;
        BeginPendingServiceWait(&wait, c.startTick, c.lastCheckPoint);
        EXPECT_EQ(ContinuePendingServiceWait(&wait, c.tick, c.checkPoint, c.waitHint), c.goOn);
        // startTickAfter shows whether progress restarted the allowance; it changes only in the
        // "progress restarts the allowance" row.
        EXPECT_EQ(wait.startTick, c.startTickAfter);
    }
}

TEST_F(ServiceControlTest, PendingServiceIsPolledAsLongAsItsWaitHintAndProgressAllow)
{
    struct Poll {
        const char* label;
        fake::ServiceSetup setup;
        OsDword startTick;
        std::vector<OsDword> sleeps;
        const char* outcome;
    };
    // Adds a checkpoint that rises every `every` ms for `forMs` ms. Each rise counts as progress
    // and restarts the wait.
    auto progressing = [](OsDword pendingMs, OsDword waitHint, OsDword every, OsDword forMs) {
        fake::ServiceSetup setup = Behaviour(OS_SERVICE_RUNNING, pendingMs, waitHint);
        setup.checkpointEveryMs = every;
        setup.checkpointForMs = forMs;
        return setup;
    };
    const char* stopped = "Successfully stopped the QRBIPC service";
    const char* notStopped = "Failed to stop the QRBIPC service";
    // With hint 0 the interval is 1000 ms, and after one poll 1000 ms have passed, which is more
    // than 0. With hint 200000, the 21st poll of 10000 ms is the first past it. "Stops within its
    // wait hint" stops pending after 7000 ms, so the third 3000 ms poll finds it stopped.
    const Poll cases[] = {
        {"wait hint 0: one poll of 1000 ms", Behaviour(OS_SERVICE_RUNNING, fake::kNever, 0), 1000,
         std::vector<OsDword>(1, 1000), notStopped},
        // Gives up at the first poll more than 30000 ms after the request: the eleventh.
        {"wait hint 30000: polls of 3000 ms", Behaviour(OS_SERVICE_RUNNING, fake::kNever, 30000), 1000,
         std::vector<OsDword>(11, 3000), notStopped},
        {"wait hint 200000: polls of 10000 ms", Behaviour(OS_SERVICE_RUNNING, fake::kNever, 200000), 1000,
         std::vector<OsDword>(21, 10000), notStopped},
        {"tick count wraps during the wait", Behaviour(OS_SERVICE_RUNNING, fake::kNever, 30000), 0xFFFFFFFFu - 5000,
         std::vector<OsDword>(11, 3000), notStopped},
        {"stops within its wait hint", Behaviour(OS_SERVICE_RUNNING, 7000, 30000), 1000, std::vector<OsDword>(3, 3000),
         stopped},
        // The checkpoint rises every 2000 ms for 60000 ms, then stalls: 5000 ms more and the wait ends.
        {"checkpoint progress extends the wait", progressing(fake::kNever, 5000, 2000, 60000), 1000,
         std::vector<OsDword>(66, 1000), notStopped},
        {"progressing service that stops", progressing(12000, 1500, 1000, fake::kNever), 1000,
         std::vector<OsDword>(12, 1000), stopped},
    };
    for (const Poll& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        // The clock starts here, so in the wrap row it starts 5000 ms below the top and wraps
        // during the wait.
        fake::SetTickCount(c.startTick);
        fake::AddService(kService, c.setup);
        // The result is done even when the service never stops; only the last log line tells the
        // rows apart.
        EXPECT_EQ(StopService(kService, nullptr), kServiceOperationDone);
        // Each sleep taken while polling, in milliseconds, on the virtual clock.
        EXPECT_EQ(fake::Sleeps(), c.sleeps);
        std::vector<std::string> log = LogMessages(kInstallerLog);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.outcome);
    }
}

TEST_F(ServiceControlTest, StartPollsAPendingServiceThatMakesProgress)
{
    // A 0 hint gives 1000 ms polls that would end after the first poll without progress. The
    // checkpoint rises every 500 ms, so each poll sees progress until the service runs at 4500 ms,
    // found by the fifth poll.
    fake::ServiceSetup setup = Behaviour(OS_SERVICE_STOPPED, 4500, 0);
    setup.checkpointEveryMs = 500;
    fake::AddService(kService, setup);
    EXPECT_EQ(Start(kService), kServiceOperationDone);
    EXPECT_EQ(fake::Sleeps(), std::vector<OsDword>(5, 1000));
    // The fake itself must end up running, not just the log claiming so.
    EXPECT_EQ(fake::ServiceState(kService), static_cast<OsDword>(OS_SERVICE_RUNNING));
    EXPECT_EQ(LogMessages(kInstallerLog), std::vector<std::string>{"Successfully started service"});
}

} // namespace
