// The programs signed as a release is signed (scripts/sign-release.sh, with a throwaway certificate
// authority) under Wine: what WinVerifyTrust says of them, through trust_driver.exe, and one ordinary
// run of each. Wine does not check that the chain ends in a trusted root; the release test
// (tests/release) checks the chain against the authority's certificate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/exit_codes.h"
#include "maintenance/velbrin_main.h"
#include "tests/e2e/support/wine.h"
#include "tests/shared/tarsenel_dialogs.h"

namespace
{

const char kUnsigned[] = "C:\\unsigned";
const char kSigned[] = "C:\\signed";

class SignedPrograms : public ::testing::Test
{
  protected:
    // The programs of dist/ made a release twice: without a certificate, which gives the unsigned build
    // back whatever dist/ holds (a signed make release leaves its programs there signed), and then
    // signed.
    static void SetUpTestSuite()
    {
        for (const char* directory : {kUnsigned, kSigned}) {
            e2e::MakeDirectories(e2e::HostPath(directory));
            for (const char* program : {"tarsenel.exe", "velbrin.exe"})
                e2e::CopyFile(e2e::DistProgram(program), InDirectory(directory, program));
        }
        const std::string pki = e2e::Prefix() + "/.pki";
        const std::string signRelease = std::string("'") + SOURCE_DIR + "/scripts/sign-release.sh' ";
        // No certificate comes from the caller's environment: the first release has none, the second the
        // test's own.
        const std::string command =
            "unset SIGN_PKCS12 SIGN_PASSWORD_FILE SIGN_CERT SIGN_KEY SIGN_TIMESTAMP_URL SIGN_TSA_CERTS SIGN_TSA_KEY "
            "SIGN_TSA_TIME; " +
            signRelease + "'" + e2e::HostPath(kUnsigned) + "' && '" + SOURCE_DIR + "/tests/release/make-test-ca.sh' '" +
            pki + "' && SIGN_CERT='" + pki + "/chain.pem' SIGN_KEY='" + pki + "/signer.key' " + signRelease + "'" +
            e2e::HostPath(kSigned) + "' 2>&1";
        std::string output;
        int status = e2e::Wine(command, &output);
        ASSERT_EQ(status, 0) << output;
    }
    static std::string InDirectory(const char* directory, const std::string& program)
    {
        return e2e::HostPath(std::string(directory) + "\\" + program);
    }
    static std::string Signed(const std::string& program) { return InDirectory(kSigned, program); }
};

TEST_F(SignedPrograms, WinVerifyTrustAcceptsTheSignedProgramsAndNamesWhatIsWrongWithOthers)
{
    // A copy of the signed installer with one byte of its code changed, and the unsigned build.
    std::string flipped = e2e::ReadFile(Signed("tarsenel.exe"));
    ASSERT_GT(flipped.size(), 4096u);
    flipped[4096] = static_cast<char>(flipped[4096] ^ 0x5a);
    e2e::WriteFile(Signed("flipped.exe"), flipped);
    e2e::CopyFile(InDirectory(kUnsigned, "tarsenel.exe"), Signed("unsigned.exe"));

    const struct {
        const char* file;
        const char* result;
    } cases[] = {
        {"tarsenel.exe", "0x00000000"},
        {"velbrin.exe", "0x00000000"},
        {"flipped.exe", "0x80096010"},  // TRUST_E_BAD_DIGEST
        {"unsigned.exe", "0x800B0100"}, // TRUST_E_NOSIGNATURE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        e2e::RunResult run = e2e::Run(e2e::TestProgram("trust_driver.exe"), {std::string(kSigned) + "\\" + c.file});
        ASSERT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.out, std::string(c.result) + "\r\n");
    }
}

TEST_F(SignedPrograms, SignedProgramsRunAsTheyDidUnsigned)
{
    e2e::RunResult installer = e2e::Run(Signed("tarsenel.exe"), {"bogus"});
    EXPECT_EQ(installer.exitCode, kInstallFailed);
    ASSERT_EQ(installer.dialogs.size(), 1u) << installer.err;
    EXPECT_EQ(installer.dialogs[0].text, kInvalidParameters);

    e2e::RunResult maintenance = e2e::Run(Signed("velbrin.exe"), {"LIST"});
    EXPECT_EQ(maintenance.exitCode, kVelbrinExitSuccess) << maintenance.err;
    EXPECT_EQ(maintenance.out, "\r\nThe velbrin utility did not find any qxFixes installed\r\n");
}

} // namespace
