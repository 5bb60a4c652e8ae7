// The connection diagnosis against a real Samba server on 127.0.0.1, with no share root: a
// healthy host passes every step, and a server that accepts the connection but never answers is
// given up at the logon. Skipped when the build
// has no SMB client or smbd cannot run here.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "app/demo_host.h"
#include "app/diagnosis.h"
#include "platform/smb/smb_settings.h"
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
    ::unsetenv(kSmbTimeoutVariable);
    ShareTest::TearDown();
  }

  static const DiagnosisStep& Step(const Diagnosis& diagnosis, const std::string& id) {
    for (const auto& step : diagnosis.steps) {
      if (step.id == id) return step;
    }
    static const DiagnosisStep none;
    ADD_FAILURE() << "no step " << id;
    return none;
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

}  // namespace
}  // namespace brimvale::testing
