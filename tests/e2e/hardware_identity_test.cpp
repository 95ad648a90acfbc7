// The hardware-identity read and the two WMI classes under Wine, through the test driver
// wmi_driver.exe, which prints what each call returned as "name=value" lines.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "tests/e2e/support/wine.h"

namespace
{

const char kOk[] = "0x00000000";
const char kUnexpected[] = "0x8000FFFF";  // E_UNEXPECTED
const char kChangedMode[] = "0x80010106"; // RPC_E_CHANGED_MODE: COM is initialised on the thread in the other mode

class HardwareIdentity : public ::testing::Test
{
  protected:
    // Runs the driver, checks that it ended with 0, and returns its lines by name; called through TRACED.
    static std::map<std::string, std::string> Drive(const std::vector<std::string>& words)
    {
        e2e::RunResult run = e2e::Run(e2e::TestProgram("wmi_driver.exe"), words);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        std::map<std::string, std::string> values;
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t equals = line.find('=');
            if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return values;
    }
};

TEST_F(HardwareIdentity, WinesNullSmbiosDataGivesTheDefaultsAndEndsCom)
{
    // Wine enumerates one MSSmBios_RawSMBiosTables instance whose "SMBiosData" is VT_NULL: it is
    // skipped, the enumeration ends with WBEM_S_FALSE and every output has its default.
    auto tables = TRACED(Drive({"connect", "root\\wmi", "MSSmBios_RawSMBiosTables"}));
    EXPECT_EQ(tables["instances"], "1");
    auto values = TRACED(Drive({"identity"}));
    EXPECT_EQ(values["status"], "0x00000001");
    EXPECT_EQ(values["manufacturer"], "");
    EXPECT_EQ(values["productName"], "");
    EXPECT_EQ(values["machineType"], "0000");
    EXPECT_EQ(values["biosVendor"], "");
    EXPECT_EQ(values["biosVersion"], "");
    EXPECT_EQ(values["date"], "0/0/0");
    EXPECT_EQ(values["version"], "");
    EXPECT_EQ(values["serialNumber"], "");
    // COM was uninitialised: the thread can become a single-threaded apartment afterwards.
    EXPECT_EQ(values["probe"], kOk);
}

TEST_F(HardwareIdentity, TheConnectionEnumeratesTheNamespaceItIsGiven)
{
    // Win32_OperatingSystem has its one instance in root\cimv2 and none in root\wmi.
    auto cimv2 = TRACED(Drive({"connect", "root\\cimv2", "Win32_OperatingSystem"}));
    EXPECT_EQ(cimv2["connect"], kOk);
    EXPECT_EQ(cimv2["enumerate"], kOk);
    EXPECT_EQ(cimv2["instances"], "1");
    auto wmi = TRACED(Drive({"connect", "root\\wmi", "Win32_OperatingSystem"}));
    EXPECT_EQ(wmi["connect"], kOk);
    EXPECT_EQ(wmi["instances"], "0");
    // The scope uninitialised COM.
    EXPECT_EQ(cimv2["probe"], kOk);
}

TEST_F(HardwareIdentity, FailingHresultsArePassedOnUnchanged)
{
    auto missingNamespace = TRACED(Drive({"connect", "root\\nosuchnamespace", "Win32_OperatingSystem"}));
    EXPECT_EQ(missingNamespace["connect"], "0x8004100E"); // WBEM_E_INVALID_NAMESPACE
    // No services are held: an enumeration is refused without reaching WMI.
    EXPECT_EQ(missingNamespace["enumerate"], kUnexpected);
    EXPECT_EQ(missingNamespace["enumerator"], "null");
    EXPECT_EQ(missingNamespace["probe"], kOk);

    // Wine answers a well-formed class name that does not exist with S_OK and no instances (where
    // Windows answers WBEM_E_INVALID_CLASS); a name that no class can have fails there too.
    auto missingClass = TRACED(Drive({"connect", "root\\wmi", "No Such Class"}));
    EXPECT_EQ(missingClass["connect"], kOk);
    EXPECT_EQ(missingClass["enumerate"], "0x80041017"); // WBEM_E_INVALID_QUERY
    EXPECT_EQ(missingClass["enumerator"], "null");
    EXPECT_EQ(missingClass["probe"], kOk);
}

TEST_F(HardwareIdentity, StartCountsAnAlreadyInitialisedThreadAsSuccessAndUndoesOnlyItsOwnInitialisation)
{
    // On a multithreaded apartment CoInitializeEx answers S_FALSE: the locator is still created,
    // and the end of the scope undoes that one initialisation only.
    auto mta = TRACED(Drive({"start-after-mta"}));
    EXPECT_EQ(mta["initialize"], kOk);
    EXPECT_EQ(mta["start"], kOk);
    EXPECT_EQ(mta["locator"], "held");
    EXPECT_EQ(mta["locatorAfterScope"], "null");
    EXPECT_EQ(mta["probeBeforeUninitialize"], kChangedMode);
    EXPECT_EQ(mta["probeAfterUninitialize"], kOk);

    // On a single-threaded apartment Start fails with CoInitializeEx's HRESULT, and the end of the
    // scope leaves the thread's own initialisation alone.
    auto sta = TRACED(Drive({"start-on-sta"}));
    EXPECT_EQ(sta["initialize"], kOk);
    EXPECT_EQ(sta["start"], kChangedMode);
    EXPECT_EQ(sta["locator"], "null");
    EXPECT_EQ(sta["probe"], kChangedMode);
}

TEST_F(HardwareIdentity, ASecondStartOfAScopeReturns0AndKeepsItsLocator)
{
    auto values = TRACED(Drive({"start-twice"}));
    EXPECT_EQ(values["firstStart"], kOk);
    EXPECT_EQ(values["secondStart"], kOk);
    EXPECT_EQ(values["secondLocator"], "same");
    EXPECT_EQ(values["probe"], kOk);
}

} // namespace
