// Hostile hosts and configurations: whatever the configuration file, the links file, the directory
// files and the terminal map hold, and whatever links the host plants in its shares, a Start
// touches nothing outside the mapped shares and the temporary directory. A sentinel directory
// beside the shares must keep exactly its files, and no file may appear outside.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "app/run_sequence.h"
#include "hostbuilder/host_builder.h"
#include "platform/error.h"
#include "platform/testing/fault_injection_platform.h"
#include "platform/windows_names.h"
#ifndef _WIN32
#include "platform/posix/local_share_backend.h"
#endif
#include "state/process_state.h"
#include "support/app_fixture.h"

namespace brimvale {
namespace {

using testing::AppTest;

namespace fs = std::filesystem;

class HostileHostTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    outside_ = base_ / "outside";
    fs::create_directories(outside_ / "D1");
    std::ofstream(outside_ / "sentinel") << "keep";
    // What an escape would find.
    WriteOutsideFile("LINKSFILE", hostbuilder::LinksRecord(":D1:LINEL", "D1:FILE12"));
  }

  void WriteOutsideFile(const std::string& rel, const std::string& bytes) {
    fs::create_directories((outside_ / rel).parent_path());
    std::ofstream(outside_ / rel, std::ios::binary) << bytes;
  }

  // Every regular file or link below base_ that is neither in the shares nor in TEMP.
  std::set<std::string> FilesOutside() const {
    std::set<std::string> files;
    for (auto it = fs::recursive_directory_iterator(base_); it != fs::end(it); ++it) {
      const fs::path rel = fs::relative(it->path(), base_);
      const std::string top = rel.begin()->string();
      if (top == "shares" || top == "temp") continue;
      if (!it->is_directory() || it->is_symlink()) files.insert(rel.string());
    }
    return files;
  }

  // Runs one Start, recording the calls; returns the recorded paths.
  std::vector<IoRecord> Run() {
    const auto files_before = FilesOutside();
    const std::string sentinel_before = Slurp(outside_ / "sentinel");
    FaultInjectionPlatform recorder(platform_);
    Process().platform = &recorder;
    {
      RunSequence run;
      try {
        run.Start();
      } catch (const BBError&) {
        // Ending the run is a fine answer to a hostile host.
      }
    }
    ResetProcess();
    EXPECT_EQ(FilesOutside(), files_before);
    EXPECT_EQ(Slurp(outside_ / "sentinel"), sentinel_before);

    // Every share path the program reached maps below the share root (or is refused).
#ifdef _WIN32
    const auto map = [this](const std::string& unc) {
      return MapWindowsSharePath(share_root_.string(), unc);
    };
#else
    LocalShareBackend backend;
    backend.SetRoot(share_root_.string());
    const auto map = [&backend](const std::string& unc) { return backend.Map(unc); };
#endif
    const std::string shares = (fs::weakly_canonical(share_root_) / "").string();
    const std::string temp = temp_dir_.string();
    for (const IoRecord& record : recorder.records()) {
      for (const std::string& path : {record.path, record.second_path}) {
        if (path.empty()) continue;
        if (path.rfind("\\\\", 0) == 0) {
          auto mapped = map(path);
          if (mapped) {
            EXPECT_EQ(fs::weakly_canonical(*mapped).string().rfind(shares, 0), 0u) << *mapped;
          }
        } else {
          EXPECT_EQ(path.rfind(temp, 0), 0u) << "local path outside TEMP: " << path;
        }
      }
    }
    return recorder.records();
  }

  void WriteIni(const std::string& server, const std::string& directory,
                const std::string& catalog = "CATCON") {
    hostbuilder::WriteCatalogIni(temp_dir_, hostbuilder::CatalogKeys(server, directory, catalog));
  }

  fs::path outside_;
};

TEST_F(HostileHostTest, ConfigurationValuesCannotLeadOutOfTheShares) {
  const std::string over_long(5000, 'S');
  const std::pair<std::string, std::string> cases[] = {
      {"..", "D1"},
      {"host1\\..\\..", "D1"},
      {"host1\\..", "..\\outside\\D1"},
      {"../outside", "D1"},
      {"/", "D1"},
      {base_.string(), "D1"},
      {"", "D1"},
      {"host1", "..\\..\\outside\\D1"},
      {"host1", "..\\..\\..\\outside"},
      {"host1", "/" + (base_ / "outside" / "D1").string()},
      {"host1", "D1\\\\\\..\\.."},
      {"host1", over_long},
      {over_long, "D1"},
      {"host1", std::string("D1\0..", 5)},
  };
  for (const auto& [server, directory] : cases) {
    SCOPED_TRACE("Server=" + server.substr(0, 80) + " Directory=" + directory.substr(0, 80));
    host().WriteTtymap({"PC01 12,4"});
    host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"}});
    host().MakeCatalogShare();
    WriteIni(server, directory, directory);
    Run();
  }
}

TEST_F(HostileHostTest, LinksAndDirectoryEntriesCannotLeadOutOfTheShares) {
  WriteIni("host1", "D1");
  host().WriteTtymap({"PC01 12,4", std::string(100000, 'X'), std::string("PC01\0 ..\\..", 11)});
  host().MakeCatalogShare();
  const std::string names[] = {
      "..:..:outside:D1:FILE12",
      "D1:..:..:..:outside:FILE12",
      "/" + (outside_ / "LINKSFILE").string(),
      "D1:" + (outside_ / "x12").string(),
      "::::FILE12",
      std::string("D1:FI\0LE12", 10),
      std::string(150, 'A') + ":..:..",
      "..",
  };
  // Directory entries whose names and numbers are hostile too.
  auto& data = host().DataFile("D1:FILE12");
  data.AddRawEntry(std::string("..\\..\\..\0\0", 10) + std::string(22, '\xff'));
  data.AddLogical({"LINEL", 'L', 0x7fffff, 0xffff, 3, 0});
  data.Write();
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 80));
    host().WriteLinksFile({{":D1:LINEL", name}, {":D1:ELINEL", name}});
    Run();
  }
}

TEST_F(HostileHostTest, LinksPlantedInTheSharesAreNotFollowedOut) {
#ifdef _WIN32
  GTEST_SKIP() << "this runtime makes no links; the Windows end-to-end test plants them";
#endif
  WriteIni("host1", "D1");
  host().WriteTtymap({"PC01 12,4"});
  host().MakeCatalogShare();
  const fs::path keldlnk = share_root_ / "host1" / "KELDLNK";
  fs::create_directories(keldlnk / "D1");
  // The links file and a directory file are links to files outside; the data file is a dangling
  // link whose target a create would make; a data directory of another name is a link out.
  WriteOutsideFile("D1/FILE12", hostbuilder::DirectoryEntry({"LINEL", 'L', 1, 128, 1, 0}));
  fs::create_symlink(outside_ / "LINKSFILE", keldlnk / "LINKSFILE");
  fs::create_symlink(outside_ / "D1" / "FILE12", keldlnk / "D1" / "FILE12");
  fs::create_symlink(outside_ / "D1" / "FILEDB", keldlnk / "D1" / "FILEDB");
  fs::create_symlink(outside_ / "D1", keldlnk / "D2");
  Run();
  EXPECT_FALSE(fs::exists(outside_ / "D1" / "FILEDB")) << "a dangling link was followed";

  // The links file, now real, names the linked directory; the directory file is read nowhere.
  fs::remove(keldlnk / "LINKSFILE");
  host().WriteLinksFile({{":D1:LINEL", "D2:FILE12"}});
  std::vector<IoRecord> records = Run();
  bool tried = false;
  for (const IoRecord& record : records) tried |= record.path == "\\\\host1\\KELDLNK\\D2\\FILE12";
  EXPECT_TRUE(tried) << "the test reached the linked directory";
  EXPECT_EQ(Slurp(outside_ / "LINKSFILE"), hostbuilder::LinksRecord(":D1:LINEL", "D1:FILE12"));
}

TEST_F(HostileHostTest, LinksInsideAShareStillWork) {
#ifdef _WIN32
  GTEST_SKIP() << "this runtime makes no links; the Windows end-to-end test plants them";
#endif
  // A link that stays inside its share is the host's own business.
  WriteHost({{1, 12, "A", "ACME TOOLS"}});
  const fs::path d1 = share_root_ / "host1" / "KELDLNK" / "D1";
  fs::rename(d1 / "FILEDB", d1 / "REALDB");
  fs::create_symlink("REALDB", d1 / "FILEDB");
  Run();
  bool listed = false;
  for (const std::string& line : Lines(ListId::kList1)) listed |= line == "        filetype=L";
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace brimvale
