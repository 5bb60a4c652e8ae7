// The connection diagnosis against a demo host below a share root: healthy, and with one fault
// at a time, each found at the right step with a remedy that names what to change, and the share
// tree left exactly as it was.

#include "app/diagnosis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/demo_host.h"
#include "app/diagnosis_report.h"
#include "codec/host_formats.h"
#include "hostbuilder/host_builder.h"
#include "support/diagnosis_steps.h"
#include "support/share_fixture.h"

namespace brimvale::testing {
namespace {

namespace fs = std::filesystem;

// Share paths of KELDLNK may be read but not written, as a share that grants reading only.
class ReadOnlySystemShare : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override {
    if (mode != OpenMode::kReadOnly && path.rfind("\\\\host1\\KELDLNK\\", 0) == 0) {
      Raise(kErrPermissionDenied, "Open", "Permission denied: " + path);
    }
    return PlatformWrapper::Open(path, mode);
  }
};

struct Entry {
  int64_t position = 0;
  int64_t record_length = 0;
  int64_t last_record = 0;
};

class DiagnosisTest : public ShareTest {
 public:
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Spill(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

 protected:
  void SetUp() override {
    ShareTest::SetUp();
    BuildDemoShares(share_root_, "host1", "PC01");
    WriteDemoCatalog(temp_dir_, "host1");
  }

  fs::path Keldlnk() const { return share_root_ / "host1" / "KELDLNK"; }
  fs::path DataFile() const { return Keldlnk() / "D1" / "FILEDB"; }

  // Every file and folder below the share root with its bytes.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& item : fs::recursive_directory_iterator(share_root_)) {
      tree[item.path().string()] = item.is_directory() ? "<dir>" : Slurp(item.path());
    }
    return tree;
  }

  // A logical file's entry in the demo's directory file D1\FILE12.
  Entry EntryOf(const std::string& name) const {
    const std::string directory = Slurp(Keldlnk() / "D1" / "FILE12");
    for (size_t at = 0; at + 32 <= directory.size(); at += 32) {
      if (directory.compare(at, name.size(), name) != 0 || directory[at + name.size()] != '\0') {
        continue;
      }
      auto be = [&](size_t pos, size_t width) {
        int64_t value = 0;
        for (size_t i = 0; i < width; ++i) {
          value = value << 8 | static_cast<unsigned char>(directory[at + pos - 1 + i]);
        }
        return value;
      };
      return {be(11, 3), be(14, 2), be(17, 4)};
    }
    ADD_FAILURE() << name << " not in the directory file";
    return {};
  }

  void PatchData(int64_t offset, const std::string& bytes) {
    std::string data = Slurp(DataFile());
    data.replace(static_cast<size_t>(offset), bytes.size(), bytes);
    Spill(DataFile(), data);
  }

  static const DiagnosisStep& Step(const Diagnosis& diagnosis, const std::string& id) {
    return brimvale::testing::StepOf(diagnosis, id);
  }

  ReadOnlySystemShare read_only_{platform_};
};

TEST_F(DiagnosisTest, AHealthyHostPassesEveryStep) {
  const auto before = Tree();
  const Diagnosis diagnosis = RunDiagnosis();
  ASSERT_EQ(diagnosis.steps.size(), kDiagnosisStepIds.size());
  for (size_t at = 0; at < kDiagnosisStepIds.size(); ++at) {
    const DiagnosisStep& step = diagnosis.steps[at];
    EXPECT_EQ(step.id, kDiagnosisStepIds[at]);
    // The network steps have nothing to do below a share root.
    const bool network = step.id == "port" || step.id == "logon";
    EXPECT_EQ(step.status, network ? StepStatus::kSkipped : StepStatus::kOk)
        << step.id << ": " << step.found << " / " << step.cause;
    if (network) {
      EXPECT_EQ(step.found, "a share root is set");
    }
  }
  EXPECT_TRUE(diagnosis.Passed());
  EXPECT_EQ(diagnosis.ExitCode(), 0);
  EXPECT_NE(Step(diagnosis, "terminal_map").found.find("terminal id 12"), std::string::npos);
  EXPECT_NE(Step(diagnosis, "data_share").found.find("created and removed"), std::string::npos);
  EXPECT_EQ(Tree(), before);
}

class DiagnosisFaultTest;

struct FaultCase {
  const char* name;
  std::function<void(DiagnosisFaultTest&)> make;
  const char* step;  // where it shows
  StepStatus status;
  const char* remedy_names;  // the remedy names this
  const char* found_names;   // and what was found names this ("" for nothing in particular)
};

class DiagnosisFaultTest : public DiagnosisTest, public ::testing::WithParamInterface<FaultCase> {
 public:
  using DiagnosisTest::DataFile;
  using DiagnosisTest::EntryOf;
  using DiagnosisTest::Keldlnk;
  using DiagnosisTest::PatchData;
  fs::path temp() const { return temp_dir_; }
  hostbuilder::HostBuilder& builder() { return host(); }
  TestPlatform& test_platform() { return platform_; }
  void UseReadOnlySystemShare() { Process().platform = &read_only_; }
  fs::path root() const { return share_root_; }
};

std::string Be(int64_t value, size_t width) { return hostbuilder::BigEndian(value, width); }

void WriteIni(DiagnosisFaultTest& test, const std::string& key, const std::string& value) {
  auto keys = hostbuilder::CatalogKeys("host1");
  for (auto it = keys.begin(); it != keys.end();) {
    if (it->first != key) {
      ++it;
      continue;
    }
    if (value.empty()) {
      it = keys.erase(it);
    } else {
      (it++)->second = value;
    }
  }
  hostbuilder::WriteCatalogIni(test.temp(), keys);
}

const FaultCase kFaults[] = {
    {"NoConfiguration", [](DiagnosisFaultTest& t) { fs::remove(t.temp() / "qVXCatalog.ini"); },
     "configuration", StepStatus::kFailed, "qVXCatalog.ini", "was not found"},
    {"KeyMissing", [](DiagnosisFaultTest& t) { WriteIni(t, "Directory", ""); }, "configuration",
     StepStatus::kFailed, "Directory", "missing or empty: Directory"},
    {"CustomerNumberNotANumber",
     [](DiagnosisFaultTest& t) { WriteIni(t, "CustomerNumber", "40A25"); }, "configuration",
     StepStatus::kFailed, "CustomerNumber", "\"40A25\""},
    {"SystemShareMissing", [](DiagnosisFaultTest& t) { fs::remove_all(t.Keldlnk()); }, "data_share",
     StepStatus::kFailed, "Mount share KELDLNK", "was not found"},
    {"SystemShareReadOnly", [](DiagnosisFaultTest& t) { t.UseReadOnlySystemShare(); }, "data_share",
     StepStatus::kWarning, "write access to share KELDLNK", "not written"},
    {"CatalogShareMissing",
     [](DiagnosisFaultTest& t) { fs::remove_all(t.root() / "host1" / "CATCON"); }, "catalog_share",
     StepStatus::kFailed, "CATCON", "was not found"},
    {"TerminalMapMissing", [](DiagnosisFaultTest& t) { fs::remove(t.Keldlnk() / "ttymap"); },
     "terminal_map", StepStatus::kFailed, "ttymap", "was not found"},
    {"ComputerNotInTerminalMap",
     [](DiagnosisFaultTest& t) {
       // The start-up folds ASCII letters only: this name's A-umlaut is another letter case.
       t.test_platform().computer_name =
           "PC\xC4"
           "1";
       t.builder().WriteTtymap({"warehouse1 3,1",
                                "pc\xE4"
                                "1 12,4",
                                "pc\xC4"
                                "1.corp 5,1"});
     },
     "terminal_map", StepStatus::kFailed, "ttymap", "(another letter case)"},
    {"LinksWithoutLinel",
     [](DiagnosisFaultTest& t) {
       t.builder().WriteLinksFile({{":D1:ELINEL", "D1:FILE12"}, {":D1:COMODI", "D1:FILE12"}});
     },
     "links", StepStatus::kFailed, ":D1:LINEL", "no link for :D1:LINEL"},
    {"DirectoryWithoutLinel",
     [](DiagnosisFaultTest& t) {
       const fs::path path = t.Keldlnk() / "D1" / "FILE12";
       std::string directory = DiagnosisTest::Slurp(path);
       directory.replace(directory.find("LINEL"), 5, "XXXXX");
       DiagnosisTest::Spill(path, directory);
     },
     "directory", StepStatus::kFailed, "directory file", "LINEL has no entry"},
    {"DataFileMissing", [](DiagnosisFaultTest& t) { fs::remove(t.DataFile()); }, "directory",
     StepStatus::kFailed, "data file", "does not exist"},
    {"DataFileShorterThanItsLastRecord",
     [](DiagnosisFaultTest& t) {
       const Entry linel = t.EntryOf("LINEL");
       fs::resize_file(t.DataFile(),
                       static_cast<uintmax_t>(linel.position * 512 + linel.record_length * 3));
     },
     "data_files", StepStatus::kFailed, "backup", "needs"},
    {"IndexRootBeyondLastRecord",
     [](DiagnosisFaultTest& t) {
       const Entry comodi = t.EntryOf("COMODI");
       t.PatchData(comodi.position * 512 + 8, Be(comodi.last_record + 5, 2));
     },
     "data_files", StepStatus::kFailed, "backup", "root block"},
    {"NoLiveLines",
     [](DiagnosisFaultTest& t) {
       const Entry linel = t.EntryOf("LINEL");
       for (int64_t r = 1; r <= linel.last_record; ++r) {
         t.PatchData(linel.position * 512 + r * linel.record_length, Be(0, 2));
       }
     },
     "lines", StepStatus::kFailed, "LINEL", "no live line"},
};

TEST_P(DiagnosisFaultTest, IsFoundAtItsStepAndChangesNothing) {
  const FaultCase& fault = GetParam();
  fault.make(*this);
  const auto before = Tree();
  const Diagnosis diagnosis = RunDiagnosis();
  EXPECT_EQ(Tree(), before);

  ASSERT_EQ(diagnosis.steps.size(), kDiagnosisStepIds.size());
  const DiagnosisStep& step = Step(diagnosis, fault.step);
  EXPECT_EQ(step.status, fault.status) << step.found;
  EXPECT_NE(step.remedy.find(fault.remedy_names), std::string::npos) << step.remedy;
  EXPECT_NE(step.found.find(fault.found_names), std::string::npos) << step.found;
  if (fault.status == StepStatus::kFailed) {
    ASSERT_NE(diagnosis.FirstFailure(), nullptr);
    EXPECT_EQ(diagnosis.FirstFailure()->id, fault.step);
    EXPECT_EQ(diagnosis.ExitCode(), 1);
  } else {
    EXPECT_TRUE(diagnosis.Passed()) << diagnosis.FirstFailure()->id;
  }
  // Every step after a failure that can still run does; those that cannot say why.
  for (const DiagnosisStep& other : diagnosis.steps) {
    EXPECT_FALSE(other.found.empty()) << other.id;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, DiagnosisFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiagnosisTest, ReportsEscapeHostTextAndRedactPrivateTexts) {
  platform_.computer_name = "PC\x1B[2J";
  const Diagnosis diagnosis = RunDiagnosis();
  const std::string text = DiagnosisText(diagnosis, false);
  EXPECT_EQ(text.find('\x1B'), std::string::npos);
  EXPECT_NE(text.find("PC\\x1B[2J"), std::string::npos);

  const std::string redacted = DiagnosisJson(diagnosis, true);
  EXPECT_EQ(redacted.find(share_root_.string()), std::string::npos);
  EXPECT_EQ(redacted.find("host1"), std::string::npos);
  EXPECT_NE(redacted.find("<server>"), std::string::npos);
  EXPECT_NE(redacted.find("<path-"), std::string::npos);
  EXPECT_EQ(redacted.rfind("{\"diagnosis\": 1, \"passed\": false, \"first_failure\": "
                           "\"terminal_map\", \"steps\": [{\"id\": \"configuration\"",
                           0),
            0u);
}

}  // namespace
}  // namespace brimvale::testing
