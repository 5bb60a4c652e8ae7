// Writes the seed corpora of the fuzz targets, every seed made by the host builder:
//   brimvale_fuzz_seeds OUTDIR
// creates OUTDIR/<target>/seed-<n> for each target (links, directory, ttymap, ini, keyed, direct,
// codec, lines, layout, tables).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/field_codec.h"
#include "codec/host_formats.h"
#include "codec/text_helpers.h"
#include "hostbuilder/customer_file.h"
#include "hostbuilder/direct_file_builder.h"
#include "hostbuilder/host_builder.h"
#include "hostbuilder/index_builder.h"
#include "state/process_state.h"

namespace brimvale::fuzz {
namespace {

namespace fs = std::filesystem;
namespace hb = hostbuilder;

using Seeds = std::vector<std::string>;

Seeds LinksSeeds() {
  const std::string linel = hb::LinksRecord(":D1:LINEL", "D1:FILE12");
  const std::string comodi = hb::LinksRecord(":D1:COMODI", "D1:FILE12");
  return {linel, linel + comodi + linel, linel + comodi.substr(0, 70),
          hb::LinksRecord("", "D1:FILE12") + hb::LinksRecord(":D1:X", "")};
}

Seeds DirectorySeeds() {
  const std::string linel = hb::DirectoryEntry({"LINEL", 'L', 1, 128, 20, 0});
  const std::string comodi = hb::DirectoryEntry({"COMODI", 'I', 30, host_format::kBlockSize, 7, 0});
  std::string many;
  for (int i = 0; i < 140; ++i)
    many += hb::DirectoryEntry({"F" + std::to_string(i), 'L', i, 32, i, 0});
  return {linel, comodi + linel, many + comodi, linel.substr(0, 20),
          hb::DirectoryEntry({"LINEL", 'L', 0x7fffff, 0xffff, 0x7fffffff, 0x7fff})};
}

Seeds TtymapSeeds() {
  return {"PC01 12,4\n", "OTHER 3\r\nPC01 12,4\r\n", "PC01\n", "pc01 12\n192.168.0.10 5,1\n",
          std::string(300, 'P') + "\n"};
}

Seeds IniSeeds() {
  Seeds seeds;
  const std::vector<std::vector<std::pair<std::string, std::string>>> variants = {
      {{"Server", "host1"},
       {"DataShare", "KELDLNK"},
       {"CatalogShare", "CATCON"},
       {"Directory", "D1"},
       {"TerminalID", "7"},
       {"CustomerNumber", "42"}},
      {{"Server", "\"host1\""}, {"Directory", "D1"}, {"CustomerNumber", " -2147483648 "}},
      {{"server", "nohost"}, {"directory", ""}, {"CustomerNumber", "4.5"}},
  };
  for (const auto& keys : variants) seeds.push_back(hb::CatalogIniText(keys));
  seeds.push_back("; comment\r\n[other]\r\nServer=x\r\n[eK-Morva]\r\nServer = host1 \r\n");
  return seeds;
}

Seeds KeyedSeeds() {
  Seeds seeds;
  for (int32_t keys : {0, 3, 40}) {
    for (bool root_first : {true, false}) {
      std::vector<hb::IndexEntry> entries;
      for (int32_t i = 0; i < keys; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "K%03d", i / 2);  // pairs of equal keys
        entries.push_back({std::string(key, 4), i + 1});
      }
      hb::IndexOptions options;
      options.key_length = 4;
      options.leaf_fill = 4;
      options.interior_fill = 3;
      options.root_first = root_first;
      seeds.push_back(hb::BuildIndex(entries, options).bytes);
    }
  }
  return seeds;
}

Seeds DirectSeeds() {
  Seeds seeds;
  hb::DirectFileContents contents;
  contents.record_length = 32;
  contents.last_record = 6;
  contents.records[1] = hb::LiveRecord(32, "FIRST");
  contents.records[2] = hb::LiveRecord(32, "SECOND", 3);
  contents.records[5] = hb::LiveRecord(32, "FIFTH");
  contents.deleted = {3, 6, 4};
  std::string control = {0, 31, 6, 0x25};  // record length 32, LastRecord 6, deletes
  seeds.push_back(control + hb::BuildDirectFile(contents));
  contents.highest_used = 6;
  control[3] = 0;
  seeds.push_back(control + hb::BuildDirectFile(contents).substr(0, 100));
  return seeds;
}

Seeds CodecSeeds() {
  std::string record(16, '\0');
  Pack("L", record, -123456, 1);
  Pack("C", record, 999, 5);
  return {std::string(1, '\x0d') + "ACME TOOLS, INC./12", std::string(1, '\x81') + record,
          std::string(1, '\0') + "a b  c,,d", std::string(1, '\x22') + "\xff\xff\x00\x01"};
}

Seeds LinesSeeds() {
  // A LINE record as LINEL and ELINEL joined: the in-use marker, line number, packed names.
  std::string record(228, '\0');
  Pack("J", record, 1, 1);
  Pack("C", record, 12, 3);
  std::string alpha = "A";
  std::string name = "ACME TOOLS";
  std::string packed_alpha = Crm(alpha, kDefaultCodeAlphabet);
  std::string packed_name = Crm(name, kDefaultCodeAlphabet);
  record.replace(4, packed_alpha.size(), packed_alpha);
  record.replace(6, packed_name.size(), packed_name);
  return {record, record.substr(0, 128), std::string(228, '\xff')};
}

Seeds LayoutSeeds() {
  const std::string customer = hb::kCustomerLayout;
  return {customer,
          "FILE LINEL\r\nextension ELINEL\r\nfield A 1 integer B\r\nfield B 2 integer I key\r\n"
          "field C 4 money K 4\r\nfield D 7 packed 5\r\nfield E 11 date R\r\n"
          "field F 14 date C # day\r\nfield G 16 text 3\r\n",
          "file X\nfield LONG 65535 text 65535 trim key\nfield P 1 packed 65535\n",
          "file X\nindex Y\nfield A 1 flag\n", customer + "field EXTRA 60 date K\n"};
}

// Three bytes (CUSTL's LastRecord, CUSTK's first block and LastRecord) and the data file from
// block 1 on, as the host builder places the customer files.
Seeds TablesSeeds() {
  Seeds seeds;
  struct Shape {
    int32_t customers;
    std::vector<int32_t> deleted;
    int32_t leaf_fill;
  };
  for (const Shape& shape : {Shape{3, {}, 0}, Shape{20, {5, 11}, 4}, Shape{40, {2}, 0}}) {
    hb::HostBuilder host(MemoryShareBackend(), "host1");
    hb::DataFileBuilder& data = host.DataFile("D1:FUZZ12");
    hb::PlaceCustomerFiles(data, 1, hb::SampleCustomers(shape.customers), shape.deleted,
                           shape.leaf_fill);
    const hb::LogicalFileEntry& custl = data.Entry("CUSTL");
    const hb::LogicalFileEntry& custk = data.Entry("CUSTK");
    const std::string control = {static_cast<char>(custl.last_record),
                                 static_cast<char>(custk.position),
                                 static_cast<char>(custk.last_record)};
    seeds.push_back(control + data.data().substr(host_format::kBlockSize));
  }
  return seeds;
}

void Write(const fs::path& out, const std::string& target, const Seeds& seeds) {
  fs::create_directories(out / target);
  int n = 0;
  for (const std::string& seed : seeds) {
    std::ofstream(out / target / ("seed-" + std::to_string(++n)), std::ios::binary) << seed;
  }
}

}  // namespace
}  // namespace brimvale::fuzz

int main(int argc, char** argv) {
  using namespace brimvale::fuzz;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  Write(out, "links", LinksSeeds());
  Write(out, "directory", DirectorySeeds());
  Write(out, "ttymap", TtymapSeeds());
  Write(out, "ini", IniSeeds());
  Write(out, "keyed", KeyedSeeds());
  Write(out, "direct", DirectSeeds());
  Write(out, "codec", CodecSeeds());
  Write(out, "lines", LinesSeeds());
  Write(out, "layout", LayoutSeeds());
  Write(out, "tables", TablesSeeds());
  return 0;
}
