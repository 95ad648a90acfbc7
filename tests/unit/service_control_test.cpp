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

// StopNamedService without the answer to whether this call stopped the service.
int Stop(const char* name) { return StopNamedService(name, nullptr); }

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
    const std::string attempt = "Attempting to STOP the QRBIPC service";
    const std::vector<std::string> opening = {"console: " + attempt, "log: " + attempt};
    auto with = [&](std::vector<std::string> rest) {
        std::vector<std::string> all = opening;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const std::vector<std::string> stop = {"stop QRBIPC"};
    const std::vector<std::string> none;
    const Case cases[] = {
        {"already stopped", true, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, 0,
         with({"console: The QRBIPC service is already stopped", "log: The QRBIPC service is already stopped"}), none},
        {"stops", true, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, 0,
         with({"console: Successfully stopped the QRBIPC service", "log: Successfully stopped the QRBIPC service"}),
         stop},
        {"stays stop pending", true, Behaviour(OS_SERVICE_RUNNING, fake::kNever), nullptr, 0, 0,
         with({"console: Failed to stop the QRBIPC service", "log: Failed to stop the QRBIPC service"}), stop},
        {"not installed", false, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, -2,
         with({"log: The QRBIPC service does not exist as an installed service"}), none},
        {"service cannot be opened", true, Behaviour(OS_SERVICE_RUNNING), "OsOpenService", 0, -2,
         with({"log: The QRBIPC service does not exist as an installed service"}), none},
        {"manager cannot be opened", true, Behaviour(OS_SERVICE_RUNNING), "OsOpenSCManager", 0, -1,
         with({"log: Failed to open a handle to the SC Manager Database"}), none},
        {"first status query fails", true, Behaviour(OS_SERVICE_RUNNING), "OsQueryServiceStatus", 0, -1,
         with({"log: Failed to query the service status"}), none},
        {"stop refused", true, Refusing(OS_SERVICE_RUNNING), nullptr, 0, -1,
         with({"log: Failed to send the control value to the service"}), stop},
        {"status query after the request fails", true, Behaviour(OS_SERVICE_RUNNING), "OsQueryServiceStatus", 1, -1,
         with({"log: Failed to query the service status"}), stop},
        {"query fails while polling: the last state read decides", true,
         Behaviour(OS_SERVICE_RUNNING, fake::kNever, 30000), "OsQueryServiceStatus", 2, 0,
         with({"console: Failed to stop the QRBIPC service", "log: Failed to stop the QRBIPC service"}), stop},
        {"manager handle cannot be closed", true, Behaviour(OS_SERVICE_RUNNING), "OsCloseServiceHandle", 1, -2,
         with({"console: Successfully stopped the QRBIPC service", "log: Successfully stopped the QRBIPC service",
               "log: Failed to close a handle to the SC Manager Database"}),
         stop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TRACED(Check(c, Stop));
    }
}

TEST_F(ServiceControlTest, StopTellsWhetherThisCallStoppedTheService)
{
    struct {
        const char* label;
        bool installed;
        fake::ServiceSetup setup;
        const char* failCall;
        int failSkip;
        bool accepted;
    } cases[] = {
        {"stops", true, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, true},
        {"accepted but still stop pending", true, Behaviour(OS_SERVICE_RUNNING, fake::kNever), nullptr, 0, true},
        {"accepted, then its status cannot be read", true, Behaviour(OS_SERVICE_RUNNING), "OsQueryServiceStatus", 1,
         true},
        {"already stopped", true, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, false},
        {"not installed", false, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, false},
        {"stop refused", true, Refusing(OS_SERVICE_RUNNING), nullptr, 0, false},
        {"manager cannot be opened", true, Behaviour(OS_SERVICE_RUNNING), "OsOpenSCManager", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        if (c.installed) fake::AddService(kService, c.setup);
        if (c.failCall) fake::Fail(c.failCall, OS_ERROR_ACCESS_DENIED, c.failSkip);
        bool accepted = !c.accepted;
        StopNamedService(kService, &accepted);
        EXPECT_EQ(accepted, c.accepted);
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
    auto with = [&](std::vector<std::string> rest) {
        std::vector<std::string> all = opening;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const std::vector<std::string> start = {"start QRBIPC"};
    const std::vector<std::string> none;
    const Case cases[] = {
        {"already running", true, Behaviour(OS_SERVICE_RUNNING), nullptr, 0, 0,
         with({"log: The service is already running", "console: The service is already running"}), none},
        {"starts", true, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, 0,
         with({"log: Successfully started service", "console: Successfully started service"}), start},
        {"stays start pending", true, Behaviour(OS_SERVICE_STOPPED, fake::kNever), nullptr, 0, 0,
         with({"log: Failed to start service", "console: Failed to start service"}), start},
        {"not installed", false, Behaviour(OS_SERVICE_STOPPED), nullptr, 0, -2,
         with({"log: Failed to open a handle to the Service"}), none},
        {"manager cannot be opened", true, Behaviour(OS_SERVICE_STOPPED), "OsOpenSCManager", 0, -1,
         with({"log: Failed to open a handle to the SC Manager Database"}), none},
        {"first status query fails", true, Behaviour(OS_SERVICE_STOPPED), "OsQueryServiceStatus", 0, -1,
         with({"log: Failed to query the service status"}), none},
        {"start refused", true, Refusing(OS_SERVICE_STOPPED), nullptr, 0, -1, with({"log: Failed to start service"}),
         start},
        {"status query after the request fails", true, Behaviour(OS_SERVICE_STOPPED), "OsQueryServiceStatus", 1, -1,
         with({"log: Failed to query the service status"}), start},
        {"manager handle cannot be closed", true, Behaviour(OS_SERVICE_STOPPED), "OsCloseServiceHandle", 1, -2,
         with({"log: Successfully started service", "console: Successfully started service",
               "log: Failed to close a handle to the SC Manager Database"}),
         start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TRACED(Check(c, StartNamedService));
    }
}

TEST_F(ServiceControlTest, PollIntervalIsATenthOfTheWaitHintWithin1To10Seconds)
{
    const struct {
        OsDword waitHint;
        OsDword interval;
    } cases[] = {{0, 1000},     {9999, 1000},    {10000, 1000},   {10009, 1000},       {30000, 3000},
                 {99999, 9999}, {100000, 10000}, {200000, 10000}, {0xFFFFFFFFu, 10000}};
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
        int goOn;
        OsDword startTickAfter;
    } cases[] = {
        {"within the allowance", 1000, 3, 31000, 3, 30000, 1, 1000},
        {"just past it", 1000, 3, 31001, 3, 30000, 0, 1000},
        {"progress restarts the allowance", 1000, 3, 90000, 4, 30000, 1, 90000},
        {"a lower checkpoint is no progress", 1000, 3, 90000, 2, 30000, 0, 1000},
        {"tick wrapped, within", 0xFFFFF000u, 0, 0x00001000u, 0, 30000, 1, 0xFFFFF000u},
        {"tick wrapped, past", 0xFFFFF000u, 0, 30000, 0, 30000, 0, 0xFFFFF000u},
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
    const Poll cases[] = {
        {"wait hint 0: one poll of 1000 ms",
         Behaviour(OS_SERVICE_RUNNING, fake::kNever, 0),
         1000,
         {1000},
         "Failed to stop the QRBIPC service"},
        // Gives up at the first poll more than 30000 ms after the request: the eleventh.
        {"wait hint 30000: polls of 3000 ms", Behaviour(OS_SERVICE_RUNNING, fake::kNever, 30000), 1000,
         std::vector<OsDword>(11, 3000), "Failed to stop the QRBIPC service"},
        {"wait hint 200000: polls of 10000 ms", Behaviour(OS_SERVICE_RUNNING, fake::kNever, 200000), 1000,
         std::vector<OsDword>(21, 10000), "Failed to stop the QRBIPC service"},
        {"tick count wraps during the wait", Behaviour(OS_SERVICE_RUNNING, fake::kNever, 30000), 0xFFFFFFFFu - 5000,
         std::vector<OsDword>(11, 3000), "Failed to stop the QRBIPC service"},
        {"stops within its wait hint",
         Behaviour(OS_SERVICE_RUNNING, 7000, 30000),
         1000,
         {3000, 3000, 3000},
         "Successfully stopped the QRBIPC service"},
        // The checkpoint rises every 2000 ms for 60000 ms, then stalls: 5000 ms more and the wait ends.
        {"checkpoint progress extends the wait", progressing(fake::kNever, 5000, 2000, 60000), 1000,
         std::vector<OsDword>(66, 1000), "Failed to stop the QRBIPC service"},
        {"progressing service that stops", progressing(12000, 1500, 1000, fake::kNever), 1000,
         std::vector<OsDword>(12, 1000), "Successfully stopped the QRBIPC service"},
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
    EXPECT_EQ(StartNamedService(kService), 0);
    EXPECT_EQ(fake::Sleeps(), std::vector<OsDword>(5, 1000));
    EXPECT_EQ(fake::ServiceState(kService), static_cast<OsDword>(OS_SERVICE_RUNNING));
    EXPECT_EQ(LogMessages(kInstallerLog), std::vector<std::string>{"Successfully started service"});
}

} // namespace
