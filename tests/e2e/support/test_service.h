// Test services and stand-in programs on Wine for the end-to-end tests.
#ifndef TESTS_E2E_SUPPORT_TEST_SERVICE_H
#define TESTS_E2E_SUPPORT_TEST_SERVICE_H

#include <map>
#include <string>

namespace e2e
{

// A test service registered in Wine's Service Control Manager, with the behaviour its settings give
// (see tests/e2e/programs/test_service.cpp); stopped and deleted when the object ends. Making it,
// setting it and ending it check that Wine did so: declare one right after a SCOPED_TRACE naming it,
// or make and end it through TRACED, so that a failure there names the test too.
class TestService
{
  public:
    TestService(const std::string& name, const std::map<std::string, int>& settings);
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    void Set(const std::string& setting, int value);
    // Starts it with "sc start" and waits until it runs; true when it does.
    bool Start();
    // Stops it with "sc stop", as an administrator would, and waits until it is stopped.
    bool Stop();
    // The state as Wine's sc reports it, OS_SERVICE_STOPPED to OS_SERVICE_RUNNING (platform/os.h).
    int State() const;
    bool WaitFor(int state, int milliseconds) const;

  private:
    std::string name_;
};

// The job service (tests/e2e/programs/job_service.cpp) registered under a name for the object's
// lifetime: a service that runs one command line as a deployment agent runs its job, in a window
// station that no one sees, and reads the job's exit code in full.
class JobService
{
  public:
    explicit JobService(const std::string& name);
    ~JobService();
    JobService(const JobService&) = delete;
    JobService& operator=(const JobService&) = delete;

    // Runs commandLine as the job from directory (a Windows path), ended after timeLimitMs, and waits
    // (bounded: the time limit and some more) for the service to stop itself. Returns the job's result
    // line as the service writes it ("station=0 exit=1603", "station=0 timeout", ...), or "<no result>".
    // Checks that the service ran and stopped: call it through TRACED.
    std::string RunJob(const std::string& commandLine, const std::string& directory, int timeLimitMs);

  private:
    std::string name_;
};

// The result line of a job that ran in a window station that no one sees (station 0) and ended with
// the exit code, as JobService::RunJob gives it back.
std::string JobExited(int exitCode);

// Puts the stand-in program in the place of Wine's own msiexec.exe (a 32-bit program's system32 is
// syswow64) for the object's lifetime, and Wine's own back at its end.
class StandInMsiexec
{
  public:
    StandInMsiexec();
    ~StandInMsiexec();
    StandInMsiexec(const StandInMsiexec&) = delete;
    StandInMsiexec& operator=(const StandInMsiexec&) = delete;
};

} // namespace e2e

#endif
