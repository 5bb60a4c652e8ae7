#ifndef BRIMVALE_TESTS_APP_APP_FIXTURE_H_
#define BRIMVALE_TESTS_APP_APP_FIXTURE_H_

// A host for whole Start runs: configuration in TEMP, a terminal map naming the test computer,
// links for LINEL and ELINEL in directory file D1:FILE12, and a catalog share for the log copy.
// The expected List1 blocks of a run are built here once, so each test states only what differs.

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codec/field_codec.h"
#include "codec/text_helpers.h"
#include "hostbuilder/host_builder.h"
#include "state/process_state.h"
#include "support/share_fixture.h"

namespace brimvale::testing {

using LineList = std::vector<std::string>;

// The LINE fields the line test shows; all others zero.
struct TestLine {
  int32_t marker = 1;
  int32_t line = 0;
  std::string alpha;
  std::string name;
};

class AppTest : public ShareTest {
 protected:
  static constexpr int32_t kLinelLength = 128;
  static constexpr int32_t kElinelLength = 100;

  void SetUp() override {
    ::unsetenv("TEMP");  // the previous test's directory is gone
    ::unsetenv("OS");
    ShareTest::SetUp();
  }

  void WriteConfiguration(const std::string& server = "host1") {
    hostbuilder::WriteCatalogIni(temp_dir_, hostbuilder::CatalogKeys(server));
  }

  // Configuration, terminal map, links, catalog share and LINEL/ELINEL holding records. ELINEL
  // ends at elinel_last when that is given.
  void WriteHost(const std::vector<TestLine>& records, int32_t elinel_last = -1) {
    WriteConfiguration();
    host().WriteTtymap({"PC01 12,4"});
    host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"}, {":D1:ELINEL", "D1:FILE12"}});
    host().MakeCatalogShare();
    auto& data = host().DataFile("D1:FILE12");
    const auto last = static_cast<int32_t>(records.size());
    data.AddLogical({"LINEL", 'L', 1, kLinelLength, last, 0});
    data.AddLogical({"ELINEL", 'L', 20, kElinelLength, elinel_last < 0 ? last : elinel_last, 0});
    for (int32_t r = 1; r <= last; ++r) {
      const TestLine& line = records[static_cast<size_t>(r - 1)];
      std::string record(kLinelLength, '\0');
      Pack("J", record, line.marker, 1);
      Pack("C", record, line.line, 3);
      std::string alpha = line.alpha;
      std::string name = line.name;
      std::string packed_alpha = Crm(alpha, kDefaultCodeAlphabet);
      std::string packed_name = Crm(name, kDefaultCodeAlphabet);
      packed_name.resize(20, '\0');
      record.replace(4, 2, packed_alpha.substr(0, 2));
      record.replace(6, 20, packed_name);
      data.PutRecord("LINEL", r, record);
      data.PutRecord("ELINEL", r, std::string(kElinelLength, '\0'));
    }
    data.Write();
  }

  static LineList Concat(std::initializer_list<LineList> parts) {
    LineList all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  static LineList Banner() {
    return {"Brimvale.exe  version 3.0.1", "Beginning Data connection test",
            "Initializing business basic routines (InitializeVBB)"};
  }

  static LineList Configuration(const std::string& server = "host1") {
    return {"  Init ZarInfo Class",
            "  Init System Class",
            "  Retrieving qvxcatlog.ini entries.",
            "   server=" + server,
            "   datashare=KELDLNK",
            "   catalogshare\\\\" + server + "\\CATCON\\",
            "   directory=D1",
            "   terminalid=7",
            "   customernumber=42",
            "  Setting System.mUNCDrive  " + server,
            "  Setting System.mDirectory  D1",
            "",
            "  Attempting to start BusinessBasic"};
  }

  static LineList NoConfiguration() {
    return {"  Init ZarInfo Class", "  Init System Class", "  User NOT running Pellucor 5"};
  }

  LineList Startup(const std::string& server = "host1") {
    const std::string root = "\\\\" + server + "\\KELDLNK\\";
    return {"   cBusinessBasic.Initialize",
            "    Starting WinSock",
            "    calling GetVolumeInformation",
            "      VolumeName=" + platform_.VolumeName(root).value_or(""),
            "    getting computer name",
            "     computer name=PC01",
            "    getting system IP address",
            "     system IP address=192.168.0.10",
            "    getting terminal ID",
            "    looking for " + root + "ttymap",
            "     terminal id=12",
            "    setting cLinks",
            "    setting cOpenFiles",
            "    setting cLogicalFiles"};
  }

  static LineList Unreachable(const std::string& server) {
    return {"   cBusinessBasic.Initialize",
            "    Starting WinSock",
            "    calling GetVolumeInformation",
            "      VolumeName=",
            "      error 91 attempting to connect to: \\\\" + server + "\\KELDLNK\\",
            "      exit cBusinessBasic.Initialize"};
  }

  static LineList Started() { return {"  BusinessBasic Started", ""}; }

  static LineList TestingLines() { return {"", "     Testing lines..."}; }

  static LineList LinelDetails(int32_t last_record) {
    return {"      linetest start",
            "        filename=LINEL",
            "        filetype=L",
            "        flags=0",
            "        last record=" + std::to_string(last_record),
            "        openfile.path=\\\\host1\\KELDLNK\\D1\\FILEDB",
            "        openfile.position=0",
            "        openfile.vbfilenumber=1"};
  }

  static std::string ErrorEntry(int32_t number, int32_t line, const std::string& description) {
    return "     Error in loadline module linetest : error # :" + std::to_string(number) +
           "\r\n     Error occured at line :" + std::to_string(line) + "\r\n     " + description;
  }

  static LineList Closing(const std::string& computer, const std::string& server,
                          const std::string& directory = "D1") {
    return {"Test complete...", "Connected to...", "System.ComputerName=" + computer,
            "System.mUNCDrive=" + server,
            "System.KELDLNK=\\\\" + server + "\\KELDLNK\\" + directory};
  }

  LineList Environment40() {
    LineList lines;
    for (int32_t i = 1; i <= 40; ++i) lines.push_back(platform_.EnvironmentString(i));
    return lines;
  }

  std::filesystem::path LogPath() const { return temp_dir_ / "Brimvale.Log"; }
  std::filesystem::path CatalogCopy() const {
    return share_root_ / "host1" / "CATCON" / "Brimvale.Log";
  }

  static std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The log after its header line: empty line, List1, separator, List4, each ended by CR LF.
  static std::string LogBody(const LineList& list1, const LineList& list4) {
    std::string body = "\r\n";
    for (const auto& line : list1) body += line + "\r\n";
    body += "-------------------------------------------\r\n";
    for (const auto& line : list4) body += line + "\r\n";
    return body;
  }
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_APP_APP_FIXTURE_H_
