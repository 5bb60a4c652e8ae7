// The connection diagnosis against a real Samba server on 127.0.0.1, with no share root: a
// healthy host passes every step; a server that accepts the connection but never answers, a wrong
// password and a server that refuses guests each fail at the logon, with the share tree left as
// it was. Skipped when the build has no SMB client or smbd cannot run here.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "app/demo_host.h"
#include "app/diagnosis.h"
#include "platform/smb/smb_settings.h"
#include "support/diagnosis_steps.h"
#include "support/samba_server.h"
#include "support/share_fixture.h"
#include "support/silent_listener.h"

#if BRIMVALE_HAVE_SMB
// The client library keeps one small block of its process-wide state when the last context is
// freed and makes a new one with the next context; the diagnosis frees the contexts it makes.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\n"; }
#endif

namespace brimvale::testing {
namespace {

class SmbDiagnosisTest : public ShareTest {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    BRIMVALE_USE_SAMBA(samba_);
    ::unsetenv(kShareRootVariable);
    for (const char* name : {kSmbUserVariable, kSmbPasswordVariable, kSmbCredentialsVariable}) {
      ::unsetenv(name);
    }
    ::setenv(kSmbTimeoutVariable, "2", 1);
  }
  void TearDown() override {
    if (samba_ != nullptr) samba_->AdmitGuests(true);
    for (const char* name : {kSmbUserVariable, kSmbPasswordVariable}) ::unsetenv(name);
    ::unsetenv(kSmbTimeoutVariable);
    ShareTest::TearDown();
  }

  static const DiagnosisStep& Step(const Diagnosis& diagnosis, const std::string& id) {
    return brimvale::testing::StepOf(diagnosis, id);
  }

  static std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Every file and folder in the server's shares with its bytes.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& item : std::filesystem::recursive_directory_iterator(samba_->share_root())) {
      tree[item.path().string()] = item.is_directory() ? "<dir>" : Bytes(item.path());
    }
    return tree;
  }

  SambaServer* samba_ = nullptr;
};

TEST_F(SmbDiagnosisTest, AHealthyServerPassesEveryStep) {
  BuildDemoShares(samba_->share_root(), samba_->server(), Process().platform->ComputerName());
  WriteDemoCatalog(temp_dir_, samba_->server());
  const Diagnosis diagnosis = RunDiagnosis();
  for (const auto& step : diagnosis.steps) {
    EXPECT_TRUE(step.status == StepStatus::kOk || step.status == StepStatus::kWarning)
        << step.id << ": " << StatusName(step.status) << ": " << step.found << " / " << step.cause;
  }
  EXPECT_TRUE(diagnosis.Passed());
}

TEST_F(SmbDiagnosisTest, AServerThatNeverAnswersIsGivenUpAtTheLogon) {
  SilentListener silent;
  WriteDemoCatalog(temp_dir_, "127.0.0.1:" + std::to_string(silent.port()));
  const Diagnosis diagnosis = RunDiagnosis();
  ASSERT_NE(diagnosis.FirstFailure(), nullptr);
  EXPECT_EQ(diagnosis.FirstFailure()->id, "logon");
  EXPECT_EQ(Step(diagnosis, "port").status, StepStatus::kOk);
  EXPECT_EQ(Step(diagnosis, "data_share").status, StepStatus::kSkipped);
}

// A logon the server refuses: the user's wrong password (which must not pass as a guest session
// on shares that admit guests), and a guest where the shares admit only users.
TEST_F(SmbDiagnosisTest, ARefusedLogonFailsAtTheLogonAndNamesWhatToChange) {
  if (!samba_->has_user()) GTEST_SKIP() << "user " << SambaServer::kUser << " could not be made";
  struct Fault {
    const char* name;
    std::function<void(SambaServer&)> make;
    std::vector<std::string> found;   // in the logon step's finding
    std::vector<std::string> remedy;  // in its remedy
  };
  const std::vector<Fault> faults = {
      {"a wrong password",
       [](SambaServer&) {
         ::setenv(kSmbUserVariable, SambaServer::kUser, 1);
         ::setenv(kSmbPasswordVariable, "WrongPass99", 1);
       },
       {"refused the logon as user smbtest"},
       {"password", "BRIMVALE_SMB_PASSWORD"}},
      {"guest refused",
       [](SambaServer& samba) { samba.AdmitGuests(false); },
       {"refused the logon as a guest"},
       {"BRIMVALE_SMB_USER", "BRIMVALE_SMB_PASSWORD"}},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    BuildDemoShares(samba_->share_root(), samba_->server(), Process().platform->ComputerName());
    WriteDemoCatalog(temp_dir_, samba_->server());
    fault.make(*samba_);
    const auto before = Tree();
    const Diagnosis diagnosis = RunDiagnosis();
    ASSERT_NE(diagnosis.FirstFailure(), nullptr);
    EXPECT_EQ(diagnosis.FirstFailure()->id, "logon");
    const DiagnosisStep& logon = Step(diagnosis, "logon");
    for (const std::string& text : fault.found) {
      EXPECT_NE(logon.found.find(text), std::string::npos) << logon.found;
    }
    for (const std::string& text : fault.remedy) {
      EXPECT_NE(logon.remedy.find(text), std::string::npos) << logon.remedy;
    }
    EXPECT_EQ(logon.found.find("WrongPass99"), std::string::npos);
    EXPECT_EQ(Tree(), before);
    samba_->AdmitGuests(true);
    for (const char* name : {kSmbUserVariable, kSmbPasswordVariable}) ::unsetenv(name);
    samba_->Clear();
  }
}

}  // namespace
}  // namespace brimvale::testing
