#include "app/demo_host.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "codec/date_time.h"
#include "codec/dates.h"
#include "codec/field_codec.h"
#include "codec/host_formats.h"
#include "codec/text_helpers.h"
#include "hostbuilder/customer_file.h"
#include "hostbuilder/host_builder.h"
#include "hostbuilder/index_builder.h"
#include "platform/error.h"
#include "platform/private_directory.h"
#include "platform/process_environment.h"
#include "platform/share_path.h"
#include "state/default_platform.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

namespace hb = hostbuilder;
namespace hf = host_format;

// LINEL and ELINEL split the 222-byte LINE record; each carries 128 bytes.
constexpr int32_t kLineRecordLength = 128;
constexpr int32_t kJoinedLength = 2 * kLineRecordLength;
constexpr int32_t kLinelBlock = 1;
constexpr int32_t kElinelBlock = 13;
constexpr int32_t kComodiBlock = 25;

struct DemoLine {
  int32_t line;            // 0: a record never used
  const char* alpha;       // three characters of the code alphabet
  const char* name;        // up to 30 characters of the code alphabet
  const char* comodities;  // the line's own code first, then further codes in the index
  bool deleted;
};

// Record numbers are positions in this table, from 1.
constexpr DemoLine kLines[] = {
    {1, "HTL", "HAND TOOLS", "AHK", false},
    {2, "PTL", "POWER TOOLS, CORDED", "BC", false},
    {3, "PTB", "POWER TOOLS, BATTERY", "BDE", false},
    {4, "FST", "FASTENERS, BOLTS AND NUTS", "F", false},
    {5, "FSS", "FASTENERS, STAINLESS", "FS", false},
    {6, "ABR", "ABRASIVES AND DISCS", "A", true},
    {7, "ADH", "ADHESIVES AND SEALANTS", "C", false},
    {8, "BRG", "BEARINGS", "BMR", false},
    {9, "BLT", "BELTS AND PULLEYS", "B", false},
    {10, "CHN", "CHAIN AND SPROCKETS", "CD", false},
    {11, "CLN", "CLEANING CHEMICALS", "C", false},
    {12, "ELW", "ELECTRICAL WIRE", "EW", false},
    {13, "ELF", "ELECTRICAL FITTINGS", "EF", false},
    {14, "LGT", "LIGHTING, INDUSTRIAL", "L", false},
    {15, "FLT", "FILTERS, AIR AND OIL", "FO", true},
    {16, "GLV", "GLOVES AND HAND PROTECTION", "G", false},
    {17, "SFT", "SAFETY EYEWEAR", "S", false},
    {18, "HOS", "HOSE AND FITTINGS", "HF", false},
    {19, "HYD", "HYDRAULIC COMPONENTS", "HP", false},
    {20, "LUB", "LUBRICANTS", "LO", false},
    {21, "MTR", "MOTORS, ELECTRIC", "M", false},
    {22, "PLB", "PLUMBING SUPPLY", "PV", false},
    {23, "PNT", "PAINT SUNDRIES", "P", false},
    {24, "PKG", "PACKAGING MATERIALS", "PT", false},
    {25, "PMP", "PUMPS", "P", false},
    {1200, "OBS", "OBSOLETE, ARCHIVED LINE", "O", false},
    {26, "SAW", "SAW BLADES", "SB", false},
    {27, "TAP", "TAPES", "T", false},
    {28, "VLV", "VALVES", "V", false},
    {29, "WLD", "WELDING SUPPLY", "WG", true},
    {30, "WHL", "WHEELS AND CASTERS", "W", false},
    {31, "LAD", "LADDERS", "L", false},
    {32, "STR", "STORAGE AND SHELVING", "S", false},
    {33, "JAN", "JANITORIAL", "J", false},
    {34, "MSR", "MEASURING TOOLS", "M", false},
    {40000, "TST", "TEST LINE, HOST USE ONLY", "T", false},
    {35, "CUT", "CUTTING TOOLS", "CK", false},
    {36, "DRL", "DRILL BITS", "D", false},
    {37, "FAN", "FANS AND VENTILATION", "F", true},
    {38, "SPR", "SPRINGS", "S", false},
    {0, "", "", "", false},
    {0, "", "", "", false},
};
constexpr int32_t kRecords = static_cast<int32_t>(std::size(kLines));

void PackText(std::string& record, std::string text, int32_t position, int32_t width) {
  std::string packed = Crm(text, kDefaultCodeAlphabet);
  packed.resize(static_cast<size_t>(width), '\0');
  record.replace(static_cast<size_t>(position - 1), packed.size(), packed);
}

void PutText(std::string& record, std::string_view text, int32_t position, int32_t width) {
  std::string field(text);
  field.resize(static_cast<size_t>(width), ' ');
  record.replace(static_cast<size_t>(position - 1), field.size(), field);
}

// One live LINE record, joined (LINEL then ELINEL), filled the way the host writes it.
std::string LineRecord(const DemoLine& demo, int32_t record_number) {
  std::string record(kJoinedLength, '\0');
  const int32_t n = record_number;
  Pack("J", record, 1, 1);
  Pack("C", record, demo.line, 3);
  PackText(record, demo.alpha, 5, 2);
  PackText(record, demo.name, 7, 20);
  PutText(record, n % 3 == 0 ? "N" : "Y", 27, 1);
  PutText(record, std::string(1, demo.comodities[0]), 28, 1);
  Pack("B", record, 1 + n % 4, 29);
  Pack("C", record, 6 + n % 5, 33);    // Stock_Depth
  Pack("C", record, 40 + n % 30, 35);  // Re_Order_Percent
  Pack("C", record, 18, 37);           // Low_GP_Waring_Perc
  PutText(record, "AN" + std::to_string(100 + n), 39, 6);
  PutText(record, "PR" + std::to_string(200 + n), 45, 6);
  for (int32_t level = 0; level < 6; ++level) {
    Pack("B", record, level + 1, 51 + 4 * level);
    Pack("B", record, level < 3 ? 1 : 0, 52 + 4 * level);
    Pack("J", record, 35 - 5 * level, 53 + 4 * level);
  }
  Pack("L", record, 125000 + 731 * n, 75);   // Cost_of_Mdse, hundredths
  Pack("L", record, 4200 + 17 * n, 79);      // Cost_of_Freight
  Pack("L", record, 12 + n, 83);             // MTD_No_Sales
  Pack("L", record, 348000 + 1250 * n, 87);  // MTD_Sales
  Pack("L", record, 251000 + 990 * n, 91);   // MTD_COGS
  Pack("L", record, 140 + 9 * n, 95);        // YTD_No_Sales without the month
  Pack("L", record, 4100000 + 15000 * n, 99);
  Pack("L", record, 2950000 + 11000 * n, 103);
  Pack("L", record, 170 + 8 * n, 107);
  Pack("L", record, 4400000 + 12000 * n, 111);
  Pack("L", record, 3100000 + 9000 * n, 115);
  Pack("C", record, 28, 119);  // Default_Cost_GP
  PutText(record, n % 5 == 0 ? "N" : "Y", 121, 1);
  Pack("C", record, 5, 122);  // Default_Frt_Markup
  PutText(record, n % 2 == 0 ? "Y" : "N", 124, 1);
  Pack("C", record, 50 + 10 * (n % 7), 125);    // High_Stock_Amount
  PackText(record, "MAN", 127, 2);              // DataBase_Name
  Pack("B", record, n % 4 == 0 ? 12 : 0, 129);  // Warranty
  for (int32_t term = 0; term < 4; ++term) {
    Pack("B", record, 12 * (term + 1), 130 + 3 * term);
    Pack("C", record, 5 + 2 * term, 131 + 3 * term);
  }
  PutText(record, n % 6 == 0 ? "R" : "U", 142, 1);
  Pack("L", record, 1000 + n, 143);        // Unit_Counter
  Pack("B", record, 1, 147);               // A_P_Company
  Pack("L", record, 50000 + 13 * n, 148);  // A_P_Vendor
  Pack("J", record, 80 + n, 152);
  Pack("J", record, 76 + n, 154);
  Pack("K", record, 900 + 11 * n, 156);
  Pack("K", record, 880 + 11 * n, 159);
  Pack("L", record, 52000 + 100 * n, 162);
  Pack("L", record, 50500 + 100 * n, 166);
  Pack("K", record, 950 + 20 * n, 170);
  Pack("K", record, 920 + 20 * n, 173);
  Pack("L", record, 10400 + 120 * n, 176);
  Pack("L", record, 10150 + 120 * n, 180);
  Pack("L", record, 610000 + 1500 * n, 184);
  Pack("L", record, 598000 + 1500 * n, 188);
  Pack("L", record, 50000 + 13 * n, 193);  // Primary_Vendor
  PutText(record, "S", 197, 1);
  Pack("B", record, 10 + n % 20, 198);  // Seas_percentage
  PutText(record, "AB", 203, 2);        // Seas_ReOrder_Codes keeps two characters
  PackDate("J", record, 205, DateTime(2024, 1 + n % 12, 1 + n % 28));
  Pack("L", record, 118000 + 700 * n, 207);  // EOM_Mdse_Cost
  Pack("L", record, 4100 + 15 * n, 211);
  Pack("L", record, 1300000 + 7000 * n, 215);
  Pack("L", record, 45000 + 160 * n, 219);
  return record;
}

// COMODI keys: line ("C"), commodity code, a zero byte.
std::string ComodiKey(int32_t line, char code) {
  std::string key(4, '\0');
  Pack("C", key, line, 1);
  key[2] = code;
  return key;
}

}  // namespace

int BuildDemoShares(const std::filesystem::path& share_root, const std::string& server,
                    const std::string& computer_name) {
  hb::HostBuilder host(share_root, server);
  host.WriteLinksFile({{":D1:LINEL", "D1:FILE12"},
                       {":D1:ELINEL", "D1:FILE12"},
                       {":D1:COMODI", "D1:FILE12"},
                       {":D1:VENDL", "D1:FILE14"},
                       {":D1:CUSTL", "D1:CUST12"},
                       {":D1:CUSTK", "D1:CUST12"},
                       {":D1:PRODL", "D1:FILE18"},
                       {":D1:ORDHL", "D1:FILE20"}});
  host.WriteTtymap({"# terminal map of the demo host", "warehouse1 3,1", computer_name + " 12,4",
                    "192.168.40.17 14,2"});
  host.MakeCatalogShare();

  hb::DataFileBuilder& data = host.DataFile("D1:FILE12");
  data.AddLogical({"LINEL", 'L', kLinelBlock, kLineRecordLength, kRecords, 0});
  data.AddLogical({"ELINEL", 'L', kElinelBlock, kLineRecordLength, kRecords, 0});

  std::vector<hb::IndexEntry> comodi;
  int32_t listed = 0;
  int32_t active = 0;
  int32_t free_head = -1;
  int32_t highest_used = 0;
  for (int32_t r = 1; r <= kRecords; ++r) {
    const DemoLine& demo = kLines[r - 1];
    if (demo.line == 0) continue;  // never used: all zero bytes
    highest_used = r;
    std::string record;
    if (demo.deleted) {
      record.assign(kJoinedLength, '\0');
      Pack("L", record, free_head, 3);
      free_head = r;
    } else {
      record = LineRecord(demo, r);
      ++active;
      if (demo.line < 1000) ++listed;
      for (const char* code = demo.comodities; *code != '\0'; ++code) {
        comodi.push_back({ComodiKey(demo.line, *code), r});
      }
    }
    data.PutRecord("LINEL", r, record.substr(0, kLineRecordLength));
    data.PutRecord("ELINEL", r, record.substr(kLineRecordLength));
  }
  for (const char* name : {"LINEL", "ELINEL"}) {
    std::string header(hf::kDirectHeaderSize, '\0');
    Pack("J", header, hf::kNewDirectMarker, hf::kDirectMarkerPos);
    Pack("L", header, free_head, hf::kFreeHeadPos);
    Pack("L", header, highest_used, hf::kHighUsedPos);
    Pack("L", header, active, hf::kActiveCountPos);
    const int32_t block = std::string_view(name) == "LINEL" ? kLinelBlock : kElinelBlock;
    data.Place(static_cast<uint64_t>(block) * hf::kBlockSize, header);
  }

  std::sort(comodi.begin(), comodi.end(),
            [](const hb::IndexEntry& a, const hb::IndexEntry& b) { return a.key < b.key; });
  hb::IndexOptions options;
  options.key_length = 4;
  options.leaf_fill = 6;  // small blocks, so the tree has several levels
  options.interior_fill = 3;
  hb::PlaceIndex(data, "COMODI", kComodiBlock, hb::BuildIndex(comodi, options));
  data.Write();

  // A customer file with its index, for reading the host as tables (examples/layouts).
  hb::DataFileBuilder& customers = host.DataFile("D1:CUST12");
  hb::PlaceCustomerFiles(customers, 1, hb::SampleCustomers(24), {5, 11}, 8);
  customers.Write();
  return listed;
}

namespace {

// A folder of its own below the system's temporary directory.
std::filesystem::path NewPrivateFolder() {
  std::error_code no_temp;
  std::filesystem::path parent = std::filesystem::temp_directory_path(no_temp);
  if (no_temp) parent = "/tmp";
  try {
    return MakePrivateDirectory(parent, "brimvale-demo-");
  } catch (const BBError&) {
    Raise(kErrPathFileAccess, "DemoHost",
          "Cannot create a folder for the demo host below " + parent.string());
  }
}

// The folder the user named: made when missing; an existing one must be an empty folder, so that
// nothing of the user's is overwritten.
std::filesystem::path NamedFolder(const std::filesystem::path& folder) {
  const std::filesystem::path absolute = std::filesystem::absolute(folder).lexically_normal();
  std::error_code error;
  if (std::filesystem::exists(absolute, error)) {
    if (!std::filesystem::is_directory(absolute, error)) {
      Raise(kErrPathFileAccess, "DemoHost", absolute.string() + " is not a folder");
    }
    if (!std::filesystem::is_empty(absolute, error)) {
      Raise(kErrPathFileAccess, "DemoHost", "the folder " + absolute.string() + " is not empty");
    }
  }
  std::filesystem::create_directories(absolute);
  return absolute;
}

// A word as a POSIX shell reads it back unchanged.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789/._-+:,@%") == std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

void WriteDemoCatalog(const std::filesystem::path& dir, const std::string& server) {
  hb::WriteCatalogIni(dir, {{"Server", server},
                            {"DataShare", "KELDLNK"},
                            {"CatalogShare", "CATCON"},
                            {"Directory", kDemoDirectory},
                            {"TerminalID", "12"},
                            {"CustomerNumber", "40125"}});
}

DemoHost::DemoHost(const std::string& computer_name,
                   const std::optional<std::filesystem::path>& keep_in)
    : kept_(keep_in.has_value()) {
  try {
    base_ = keep_in ? NamedFolder(*keep_in) : NewPrivateFolder();
    std::filesystem::create_directories(temp_dir());
    const std::string computer =
        computer_name.empty() ? DefaultPlatform().ComputerName() : computer_name;
    listed_ = BuildDemoShares(share_root(), kDemoServer, computer);
    WriteDemoCatalog(temp_dir(), kDemoServer);
  } catch (const BBError&) {
    throw;
  } catch (const std::exception& error) {
    Raise(kErrPathFileAccess, "DemoHost",
          std::string("Cannot build the demo host: ") + error.what());
  }
  std::vector<std::string> names = TemporaryDirectoryVariables();
  names.emplace_back(kShareRootVariable);
  for (const std::string& name : names) {
    const char* value = std::getenv(name.c_str());
    previous_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    SetProcessVariable(name, (name == kShareRootVariable ? share_root() : temp_dir()).string());
  }
}

DemoHost::~DemoHost() {
  for (const auto& [name, value] : previous_) SetProcessVariable(name, value);
  std::error_code ignored;
  if (!base_.empty() && !kept_) std::filesystem::remove_all(base_, ignored);
}

std::string KeptDemoHostText(const DemoHost& demo) {
  const std::string settings = "TEMP=" + ShellWord(demo.temp_dir().string()) + " " +
                               kShareRootVariable + "=" + ShellWord(demo.share_root().string());
  return "demo host kept in " + demo.base().string() +
         "; to test it again, or to look at its files:\n"
         "  " +
         settings +
         " brimvale --headless\n"
         "  " +
         settings + " bbtool lines\n";
}

}  // namespace brimvale
