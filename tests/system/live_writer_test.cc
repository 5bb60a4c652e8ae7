// The line test and the inspector while another process writes the host: LINE records
// rewritten, deleted and added again through the library's own write operations, LINEL emptied
// with InitFile and refilled, and COMODI's key blocks rewritten in place between two versions
// built by the host builder. Every run must end, report any error with a number of the system's,
// and list only lines as one read of their record can return them. The readers go through the
// local share mapping, and through a real Samba server while the writer changes the server's
// files directly, as the host's own programs do.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "codec/field_codec.h"
#include "codec/host_formats.h"
#include "codec/text_helpers.h"
#include "hostbuilder/index_builder.h"
#include "keyed/record_access.h"
#include "logical/c_logical_file.h"
#include "physical/c_open_files.h"
#include "physical/global_connectivity.h"
#include "state/process_state.h"
#include "support/app_fixture.h"
#include "support/command.h"
#include "support/samba_server.h"

namespace brimvale::testing {
namespace {

constexpr int32_t kLines = 32;
constexpr int32_t kComodiPosition = 1;

// One version of record r: line r with its own short name and name.
struct Version {
  std::string alpha;  // 3 characters
  std::string name;   // 30 characters
};

Version VersionOf(int32_t record, int which) {
  const std::string n = std::to_string(record);
  return {which == 0 ? "A" + std::string(2, ' ') : "B" + std::string(2, ' '),
          hostbuilder::Fixed((which == 0 ? "FIRST " : "SECOND ") + n, 30)};
}

std::string LinelRecord(int32_t record, int which, int32_t length) {
  const Version v = VersionOf(record, which);
  std::string bytes(length, '\0');
  Pack("J", bytes, 1, 1);
  Pack("C", bytes, record, 3);
  std::string alpha = v.alpha;
  std::string name = v.name;
  bytes.replace(4, 2, Crm(alpha, kDefaultCodeAlphabet));
  bytes.replace(6, 20, Crm(name, kDefaultCodeAlphabet));
  return bytes;
}

// COMODI keys (line, code, 0) of every line for a set of codes; both sets have three codes, so
// both images have the same blocks and can replace each other in place.
hostbuilder::IndexImage ComodiImage(const std::string& codes) {
  std::vector<hostbuilder::IndexEntry> entries;
  for (int32_t line = 1; line <= kLines; ++line) {
    for (char code : codes) {
      std::string key = hostbuilder::BigEndian(line, 2) + code + '\0';
      entries.push_back({key, line});
    }
  }
  hostbuilder::IndexOptions options;
  options.key_length = 4;
  options.leaf_fill = 10;
  options.interior_fill = 4;
  return hostbuilder::BuildIndex(entries, options);
}

class LiveWriterTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    writer_root_ = share_root_;
    BuildHost();
  }

  // The host in the builder's shares, for the readers' server server_.
  void BuildHost() {
    WriteConfiguration(server_);
    host().WriteTtymap({"PC01 12,4"});
    host().WriteLinksFile(
        {{":D1:LINEL", "D1:FILE12"}, {":D1:ELINEL", "D1:FILE12"}, {":D1:COMODI", "D1:COMO12"}});
    host().MakeCatalogShare();
    auto& data = host().DataFile("D1:FILE12");
    // 128-byte records from block 1: no record crosses a page of the file.
    data.AddLogical({"LINEL", 'L', 1, kLinelLength, kLines, 0});
    data.AddLogical({"ELINEL", 'L', 20, kElinelLength, kLines, 0});
    for (int32_t r = 1; r <= kLines; ++r) {
      data.PutRecord("LINEL", r, LinelRecord(r, 0, kLinelLength));
      data.PutRecord("ELINEL", r, std::string(kElinelLength, '\0'));
    }
    data.Write();
    images_[0] = ComodiImage("ABC");
    images_[1] = ComodiImage("ADE");
    hostbuilder::PlaceIndex(host().DataFile("D1:COMO12"), "COMODI", kComodiPosition, images_[0]);
    host().DataFile("D1:COMO12").Write();
  }

  void TearDown() override {
    StopWriter();
    AppTest::TearDown();
  }

  // The writer: a child process with a data layer of its own that writes until it is stopped.
  // It exits 3 when one of its own operations fails (a fault in the write path).
  void StartWriter(uint32_t seed) {
    writer_ = ::fork();
    ASSERT_GE(writer_, 0);
    if (writer_ != 0) return;
    int status = 0;
    try {
      WriteForever(seed);
    } catch (...) {
      status = 3;
    }
    ::_exit(status);
  }

  void StopWriter() {
    if (writer_ <= 0) return;
    ::kill(writer_, SIGTERM);
    int status = 0;
    ::waitpid(writer_, &status, 0);
    writer_ = 0;
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
  }

  [[noreturn]] void WriteForever(uint32_t seed) {
    ResetProcess();
    // The writer works on the files themselves, wherever the readers reach them from.
    ::setenv("BRIMVALE_SHARE_ROOT", writer_root_.string().c_str(), 1);
    UseSystem(server_);
    Process().open_files = std::make_shared<cOpenFiles>();
    auto open = [](const std::string& name, const std::string& type, int32_t position,
                   int32_t length, int32_t last, std::string path) {
      auto file = std::make_shared<cLogicalFile>();
      file->FileName = name;
      file->FileType = type;
      file->OpenFile = iOpenFile(path);
      file->Position = position;
      file->RecordLength = length;
      file->LastRecord = last;
      if (!file->OpenFile) throw std::runtime_error("writer cannot open " + path);
      return file;
    };
    const std::string directory = "\\\\" + server_ + "\\KELDLNK\\D1\\";
    auto linel = open("LINEL", "L", 1, kLinelLength, kLines, directory + "FILEDB");
    auto comodi = open("COMODI", "I", kComodiPosition, host_format::kBlockSize, images_[0].blocks,
                       directory + "COMODB");
    std::vector<bool> live(kLines + 1, true);
    std::mt19937 random(seed);
    bool orb = true;
    for (;;) {
      const auto r = static_cast<int32_t>(1 + random() % kLines);
      const unsigned op = random() % 20;
      if (op < 10) {  // a new version of a line, or a deleted line added again
        LwriteFile(linel, r, LinelRecord(r, static_cast<int>(random() % 2), kLinelLength), orb);
        live[r] = true;
      } else if (op < 16) {
        if (live[r]) DelRec(linel, r, orb);
        live[r] = false;
      } else if (op < 17) {  // emptied and filled again
        InitFile(linel, 0, false, 0, orb);
        for (int32_t n = 1; n <= kLines; ++n) {
          LwriteFile(linel, n, LinelRecord(n, static_cast<int>(random() % 2), kLinelLength), orb);
          live[n] = true;
        }
      } else {  // COMODI's blocks rewritten one by one, as the host's programs update them
        const hostbuilder::IndexImage& image = images_[random() % 2];
        for (int32_t block = 1; block <= image.blocks; ++block) {
          iWriteFile(comodi->OpenFile,
                     image.bytes.substr(image.BlockOffset(block), host_format::kBlockSize),
                     (kComodiPosition + block) * host_format::kBlockSize, orb);
        }
      }
      ::usleep(random() % 300);
    }
  }

  // What a List3 entry may hold: line r as one read of record r returns it: one of its versions,
  // or a deleted record (deleted between the walk's read and the line's own read: zero bytes but
  // for the free-list link at 3-6), each field on its own, since one read may meet a write half
  // done.
  static void ExpectPossibleLine(const std::string& entry) {
    std::vector<std::string> fields;
    std::string rest = entry.substr(5);
    for (std::string::size_type tab; (tab = rest.find('\t')) != std::string::npos;) {
      fields.push_back(rest.substr(0, tab));
      rest = rest.substr(tab + 1);
    }
    fields.push_back(rest);
    ASSERT_EQ(fields.size(), 4u) << entry;
    const int32_t record = std::stoi(fields[3]);
    ASSERT_GE(record, 1) << entry;
    ASSERT_LE(record, kLines) << entry;
    std::set<std::string> lines = {std::to_string(record)};
    std::set<std::string> alphas = {VersionOf(record, 0).alpha, VersionOf(record, 1).alpha};
    std::set<std::string> names = {VersionOf(record, 0).name, VersionOf(record, 1).name};
    for (int32_t link = -1; link <= kLines; ++link) {
      std::string deleted(kLinelLength, '\0');
      Pack("L", deleted, link, 3);
      lines.insert(std::to_string(Unpack("C", deleted, 3)));
      std::string alpha = deleted.substr(4, 2);
      std::string name = deleted.substr(6, 20);
      alphas.insert(Ucm(alpha, kDefaultCodeAlphabet));
      names.insert(Ucm(name, kDefaultCodeAlphabet));
    }
    EXPECT_TRUE(lines.count(fields[0])) << entry;
    EXPECT_TRUE(alphas.count(fields[1])) << entry;
    EXPECT_TRUE(names.count(fields[2])) << entry;
  }

  // Line tests while the writer writes: each must end, with errors only of the kinds one read
  // of a changing record can give, and list only lines that one read can return.
  void LineTestsDuringWrites(int runs) {
    StartWriter(7);
    int listed = 0;
    bool seen_first = false;
    bool seen_second = false;
    int runs_missing_lines = 0;
    for (int run_number = 0; run_number < runs; ++run_number) {
      const size_t list1_before = Lines(ListId::kList1).size();
      const size_t list3_before = Lines(ListId::kList3).size();
      RunSequence run;
      try {
        run.Start();
      } catch (const BBError& e) {
        FAIL() << "run " << run_number << " ended with error " << e.number() << ": "
               << e.description();
      }
      ASSERT_TRUE(run.completed());
      const auto& list1 = Lines(ListId::kList1);
      for (size_t i = list1_before; i < list1.size(); ++i) {
        if (list1[i].rfind("     Error in loadline module", 0) != 0) continue;
        // Errors the system has numbers for: record numbers, fields, overflow.
        const int32_t number = std::stoi(list1[i].substr(list1[i].find("error # :") + 9));
        EXPECT_TRUE(number == kErrIllegalRecord || number == kErrFieldPastEnd ||
                    number == kErrOverflow || number == kErrBadRecordNumber)
            << "run " << run_number << ": " << list1[i];
      }
      const auto& list3 = Lines(ListId::kList3);
      for (size_t i = list3_before; i < list3.size(); ++i) {
        ExpectPossibleLine(list3[i]);
        seen_first = seen_first || list3[i].find("\tFIRST ") != std::string::npos;
        seen_second = seen_second || list3[i].find("\tSECOND ") != std::string::npos;
      }
      if (list3.size() - list3_before < static_cast<size_t>(kLines)) ++runs_missing_lines;
      listed += static_cast<int>(list3.size() - list3_before);
      if (HasFailure()) break;
    }
    StopWriter();
    // The writer was at work while the runs read: both versions and deleted lines were met.
    EXPECT_GT(listed, 0);
    EXPECT_TRUE(seen_first && seen_second);
    EXPECT_GT(runs_missing_lines, 0);
  }

  // bbtool reads the same host while it changes: each command ends by itself, with status 0 or
  // with status 2 and an error in the system's terms, and lists only names a read could return.
  void InspectorDuringWrites(int rounds, const std::string& share_root_setting) {
    const std::filesystem::path tool =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bbtool";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "no bbtool program beside the tests";
    std::set<std::string> names = {std::string(30, ' ')};
    for (int32_t record = 1; record <= kLines; ++record) {
      names.insert(VersionOf(record, 0).name);
      names.insert(VersionOf(record, 1).name);
    }
    const std::regex name_member("\"Line_Name\": \"([^\"]*)\"");
    const std::string environment =
        "TEMP='" + temp_dir_.string() + "' " + share_root_setting + "'" + tool.string() + "' ";
    StartWriter(11);
    int succeeded = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
      for (const char* command : {"lines --json", "keys COMODI", "count COMODI"}) {
        const CommandResult ran =
            RunCommand(environment + command, (base_ / "bbtool-stderr.txt").string());
        EXPECT_EQ(ran.signal, 0) << command;
        EXPECT_TRUE(ran.status == 0 || ran.status == 2) << command << ": " << ran.err;
        if (ran.status == 2) {
          EXPECT_TRUE(std::regex_search(ran.err, std::regex("^bbtool: .*error -?[0-9]+")))
              << command << ": " << ran.err;
          continue;
        }
        ++succeeded;
        for (std::sregex_iterator it(ran.out.begin(), ran.out.end(), name_member), end; it != end;
             ++it) {
          EXPECT_TRUE(names.count((*it)[1].str())) << (*it)[1].str();
        }
      }
    }
    StopWriter();
    EXPECT_GT(succeeded, 0);
  }

  // The readers' server, and the share root where the writer reaches the same files.
  std::string server_ = "host1";
  std::filesystem::path writer_root_;
  hostbuilder::IndexImage images_[2];
  pid_t writer_ = 0;
};

TEST_F(LiveWriterTest, LineTestsDuringWritesEndAndListOnlyLinesThatExisted) {
  LineTestsDuringWrites(100);
}

TEST_F(LiveWriterTest, InspectorDuringWritesEndsAndReportsInItsTerms) {
  InspectorDuringWrites(15, "BRIMVALE_SHARE_ROOT='" + share_root_.string() + "' ");
}

// The same over SMB: the readers reach the host through the private Samba server, and the writer
// changes the server's files under it.
class SmbLiveWriterTest : public LiveWriterTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    BRIMVALE_USE_SAMBA(samba_);
    ::unsetenv("BRIMVALE_SHARE_ROOT");
    ::setenv("BRIMVALE_SMB_TIMEOUT", "2", 1);
    server_ = samba_->server();
    writer_root_ = samba_->share_root();
    host_ = std::make_unique<hostbuilder::HostBuilder>(writer_root_, server_);
    BuildHost();
  }

  void TearDown() override {
    ::unsetenv("BRIMVALE_SMB_TIMEOUT");
    LiveWriterTest::TearDown();
  }

  SambaServer* samba_ = nullptr;
};

TEST_F(SmbLiveWriterTest, LineTestsDuringWritesEndAndListOnlyLinesThatExisted) {
  LineTestsDuringWrites(100);
}

TEST_F(SmbLiveWriterTest, InspectorDuringWritesEndsAndReportsInItsTerms) {
  InspectorDuringWrites(15, "");
}

}  // namespace
}  // namespace brimvale::testing
