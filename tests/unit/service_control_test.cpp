// Stopping and starting services: each message with its destinations in order, the results, the
// requests sent, the polling of pending services on the virtual clock, and the handles closed.
#include <string>
#include <vector>

#include "common/output.h"
#include "installer/service_control.h"
#include "installer/service_wait.h"
#include "tests/unit/machine_test.h"

namespace
{

const char kService[] = "QRBIPC";

fake::ServiceSetup Behaviour(OsDword state, OsDword pendingMs = 0, OsDword waitHint = 0)
{
    fake::ServiceSetup setup;
    setup.state = state;
    setup.pendingMs = pendingMs;
    setup.waitHint = waitHint;
    return setup;
}

fake::ServiceSetup Refusing(OsDword state)
{
    fake::ServiceSetup setup = Behaviour(state);
    setup.refuseStop = true;
    setup.refuseStart = true;
    return setup;
}

// The messages written, in order, as "log: <message>" or "console: <message>".
std::vector<std::string> Messages()
{
    std::vector<std::string> messages;
    std::string line;
    for (const fake::Output& output : fake::Outputs()) {
        if (output.destination == "stdout") {
            if (output.data != "\n") messages.push_back("console: " + output.data);
            continue;
        }
        line += output.data;
        if (line.empty() || line.back() != '\n') continue;
        size_t dash = line.find(" - ");
        messages.push_back("log: " + line.substr(dash + 3, line.size() - dash - 5)); // without CR LF
        line.clear();
    }
    return messages;
}

// The operations without their outcome, which the test of the outcomes looks at.
int Stop(const char* name) { return StopNamedService(name, nullptr); }
int Start(const char* name) { return StartNamedService(name, nullptr); }

// Entries of Messages() for one message: written to the log alone, or to the console and the log in
// the order named.
std::vector<std::string> LogOnly(const std::string& message) { return {"log: " + message}; }
std::vector<std::string> ConsoleThenLog(const std::string& message)
{
    return {"console: " + message, "log: " + message};
}
std::vector<std::string> LogThenConsole(const std::string& message)
{
    return {"log: " + message, "console: " + message};
}

// The messages both operations give for the same failures.
const char kNoManager[] = "Failed to open a handle to the SC Manager Database";
const char kQueryFailed[] = "Failed to query the service status";
const char kCloseFailed[] = "Failed to close a handle to the SC Manager Database";

std::vector<std::string> Requests()
{
    std::vector<std::string> requests;
    for (const fake::ServiceRequest& request : fake::ServiceRequests())
        requests.push_back(request.request + " " + request.service);
    return requests;
}

struct Case {
    const char* label;
    bool installed;
    fake::ServiceSetup setup;
    const char* failCall; // a seam call that fails, after failSkip calls of it succeed
    int failSkip;
    int result;
    std::vector<std::string> messages;
    std::vector<std::string> requests;
};

class ServiceControlTest : public MachineTest
{
  protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        UseInstallerOutputSettings();
        g_outputSettings.console = 1; // off in the installer; on here to see the console copies
    }

    // Runs the case's operation on its machine and checks what came of it; called through TRACED.
    void Check(const Case& c, int (*operation)(const char*), const char* name = kService)
    {
        fake::Reset();
        if (c.installed) fake::AddService(name, c.setup);
        if (c.failCall) fake::Fail(c.failCall, OS_ERROR_ACCESS_DENIED, c.failSkip);
        EXPECT_EQ(operation(name), c.result);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Requests(), c.requests);
        EXPECT_EQ(fake::OpenServiceHandleCount(), 0);
    }
};

TEST_F(ServiceControlTest, StopReportsEachOutcomeInItsWordsAndDestinations)
{
    const std::vector<std::string> opening = ConsoleThenLog("Attempting to STOP the QRBIPC service");
    auto with = [&](std::vector<std::string> outcome, std::vector<std::string> more = {}) {
        std::vector<std::string> all = opening;
        all.insert(all.end(), outcome.begin(), outcome.end());
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const fake::ServiceSetup running = Behaviour(OS_SERVICE_RUNNING);
    const fake::ServiceSetup staysPending = Behaviour(OS_SERVICE_RUNNING, fake::kNever);
    const fake::ServiceSetup staysPendingWithHint = Behaviour(OS_SERVICE_RUNNING, fake::kNever, 30000);
    const std::string stopped = "Successfully stopped the QRBIPC service";
    const std::string notStopped = "Failed to stop the QRBIPC service";
    const std::string noService = "The QRBIPC service does not exist as an installed service";
    const std::vector<std::string> stop = {"stop QRBIPC"};
    const std::vector<std::string> none;
    const Case cases[] = {
        {"already stopped", true, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, 0,
         with(ConsoleThenLog("The QRBIPC service is already stopped")), none},
        {"stops", true, running, nullptr, 0, 0, with(ConsoleThenLog(stopped)), stop},
        {"stays stop pending", true, staysPending, nullptr, 0, 0, with(ConsoleThenLog(notStopped)), stop},
        {"not installed", false, running, nullptr, 0, -2, with(LogOnly(noService)), none},
        {"service cannot be opened", true, running, "OsOpenService", 0, -2, with(LogOnly(noService)), none},
        {"manager cannot be opened", true, running, "OsOpenSCManager", 0, -1, with(LogOnly(kNoManager)), none},
        {"first status query fails", true, running, "OsQueryServiceStatus", 0, -1, with(LogOnly(kQueryFailed)), none},
        {"stop refused", true, Refusing(OS_SERVICE_RUNNING), nullptr, 0, -1,
         with(LogOnly("Failed to send the control value to the service")), stop},
        {"status query after the request fails", true, running, "OsQueryServiceStatus", 1, -1,
         with(LogOnly(kQueryFailed)), stop},
        {"query fails while polling: the last state read decides", true, staysPendingWithHint, "OsQueryServiceStatus",
         2, 0, with(ConsoleThenLog(notStopped)), stop},
        {"manager handle cannot be closed", true, running, "OsCloseServiceHandle", 1, -2,
         with(ConsoleThenLog(stopped), LogOnly(kCloseFailed)), stop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TRACED(Check(c, Stop));
    }
}

TEST_F(ServiceControlTest, StopAndStartTellWhatTheyDidToTheService)
{
    // opened, in the wanted state at the end, stop accepted by this call
    const ServiceOutcome stoppedByThisCall = {true, true, true}, stillStopping = {true, false, true},
                         foundStopped = {true, true, false}, notOpened = {false, false, false},
                         untouched = {true, false, false}, running = {true, true, false};
    const struct {
        const char* label;
        int (*operation)(const char*, ServiceOutcome*);
        bool installed;
        fake::ServiceSetup setup;
        const char* failCall;
        int failSkip;
        ServiceOutcome outcome;
    } cases[] = {
        {"stops", StopNamedService, true, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, stoppedByThisCall},
        {"accepted but still stop pending", StopNamedService, true, Behaviour(OS_SERVICE_RUNNING, fake::kNever),
         nullptr, 0, stillStopping},
        {"accepted, then its status cannot be read", StopNamedService, true, Behaviour(OS_SERVICE_RUNNING),
         "OsQueryServiceStatus", 1, stillStopping},
        {"already stopped", StopNamedService, true, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, foundStopped},
        {"not installed", StopNamedService, false, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, notOpened},
        {"stop refused", StopNamedService, true, Refusing(OS_SERVICE_RUNNING), nullptr, 0, untouched},
        {"manager cannot be opened", StopNamedService, true, Behaviour(OS_SERVICE_RUNNING), "OsOpenSCManager", 0,
         notOpened},
        {"starts", StartNamedService, true, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, running},
        {"already running", StartNamedService, true, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, running},
        {"stays start pending", StartNamedService, true, Behaviour(OS_SERVICE_STOPPED, fake::kNever), nullptr, 0,
         untouched},
        {"not installed, on start", StartNamedService, false, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, notOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        if (c.installed) fake::AddService(kService, c.setup);
        if (c.failCall) fake::Fail(c.failCall, OS_ERROR_ACCESS_DENIED, c.failSkip);
        ServiceOutcome outcome = {!c.outcome.opened, !c.outcome.inWantedState, !c.outcome.stopAccepted};
        c.operation(kService, &outcome);
        EXPECT_EQ(outcome.opened, c.outcome.opened);
        EXPECT_EQ(outcome.inWantedState, c.outcome.inWantedState);
        EXPECT_EQ(outcome.stopAccepted, c.outcome.stopAccepted);
    }
}

TEST_F(ServiceControlTest, NotInstalledMessageNamesTheServiceInFull)
{
    EXPECT_EQ(StopNamedService("QRBSERVER", nullptr), -2);
    std::vector<std::string> log = LogMessages(kInstallerLog);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "The QRBSERVER service does not exist as an installed service");
    EXPECT_EQ(log[1].size(), 60u);
}

TEST_F(ServiceControlTest, StartReportsEachOutcomeInItsWordsAndDestinations)
{
    const std::vector<std::string> opening = {"console: \nAttempting to START the QRBIPC service"};
    auto with = [&](std::vector<std::string> outcome, std::vector<std::string> more = {}) {
        std::vector<std::string> all = opening;
        all.insert(all.end(), outcome.begin(), outcome.end());
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const fake::ServiceSetup stopped = Behaviour(OS_SERVICE_STOPPED);
    const std::string started = "Successfully started service";
    const std::vector<std::string> start = {"start QRBIPC"};
    const std::vector<std::string> none;
    const Case cases[] = {
        {"already running", true, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, 0,
         with(LogThenConsole("The service is already running")), none},
        {"starts", true, stopped, nullptr, 0, 0, with(LogThenConsole(started)), start},
        {"stays start pending", true, Behaviour(OS_SERVICE_STOPPED, fake::kNever), nullptr, 0, 0,
         with(LogThenConsole("Failed to start service")), start},
        {"not installed", false, stopped, nullptr, 0, -2, with(LogOnly("Failed to open a handle to the Service")),
         none},
        {"manager cannot be opened", true, stopped, "OsOpenSCManager", 0, -1, with(LogOnly(kNoManager)), none},
        {"first status query fails", true, stopped, "OsQueryServiceStatus", 0, -1, with(LogOnly(kQueryFailed)), none},
        {"start refused", true, Refusing(OS_SERVICE_STOPPED), nullptr, 0, -1, with(LogOnly("Failed to start service")),
         start},
        {"status query after the request fails", true, stopped, "OsQueryServiceStatus", 1, -1,
         with(LogOnly(kQueryFailed)), start},
        {"manager handle cannot be closed", true, stopped, "OsCloseServiceHandle", 1, -2,
         with(LogThenConsole(started), LogOnly(kCloseFailed)), start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TRACED(Check(c, Start));
    }
}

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
    auto progressing = [](OsDword pendingMs, OsDword waitHint, OsDword every, OsDword forMs) {
        fake::ServiceSetup setup = Behaviour(OS_SERVICE_RUNNING, pendingMs, waitHint);
        setup.checkpointEveryMs = every;
        setup.checkpointForMs = forMs;
        return setup;
    };
    const char* stopped = "Successfully stopped the QRBIPC service";
    const char* notStopped = "Failed to stop the QRBIPC service";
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
        fake::SetTickCount(c.startTick);
        fake::AddService(kService, c.setup);
        EXPECT_EQ(StopNamedService(kService, nullptr), 0);
        EXPECT_EQ(fake::Sleeps(), c.sleeps);
        std::vector<std::string> log = LogMessages(kInstallerLog);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.outcome);
    }
}

TEST_F(ServiceControlTest, StartPollsAPendingServiceThatMakesProgress)
{
    fake::ServiceSetup setup = Behaviour(OS_SERVICE_STOPPED, 4500, 0);
    setup.checkpointEveryMs = 500;
    fake::AddService(kService, setup);
    EXPECT_EQ(Start(kService), 0);
    EXPECT_EQ(fake::Sleeps(), std::vector<OsDword>(5, 1000));
    EXPECT_EQ(fake::ServiceState(kService), static_cast<OsDword>(OS_SERVICE_RUNNING));
    EXPECT_EQ(LogMessages(kInstallerLog), std::vector<std::string>{"Successfully started service"});
}

} // namespace
