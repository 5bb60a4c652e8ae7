#ifndef BRIMVALE_BENCH_BENCH_HOSTS_H_
#define BRIMVALE_BENCH_BENCH_HOSTS_H_

// The large hosts the benchmarks measure, built with the host builder in a private folder below
// the temporary directory (removed again on destruction):
//  - KeyedHost: one index of N keys "K0000000" ... in data file D1:KEYS12, opened as a logical
//    file by hand (no links, no start-up);
//  - LineHost: a whole host for the line test: configuration in TEMP, terminal map, links,
//    LINEL and ELINEL with N LINE records (90% live, line number = record number, 1 to 5
//    commodities each) and the COMODI index over all their commodity keys.
// Header-only: each benchmark program includes it once.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codec/field_codec.h"
#include "codec/host_formats.h"
#include "codec/text_helpers.h"
#include "hostbuilder/host_builder.h"
#include "hostbuilder/index_builder.h"
#include "logical/c_logical_file.h"
#include "physical/c_open_files.h"
#include "physical/global_connectivity.h"
#include "platform/platform_wrapper.h"
#include "state/c_system.h"
#include "state/default_platform.h"
#include "state/process_state.h"

namespace brimvale::bench {

// A private folder below the temporary directory; removed with everything in it.
class BenchFolder {
 public:
  // Below TMPDIR or /tmp; not TEMP, which the line host points at its own folder.
  explicit BenchFolder(const std::string& name)
      : path_(std::filesystem::path(::getenv("TMPDIR") && *::getenv("TMPDIR") ? ::getenv("TMPDIR")
                                                                              : "/tmp") /
              ("brimvale-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class KeyedHost {
 public:
  static constexpr int32_t kPosition = 1;

  explicit KeyedHost(int32_t keys) : folder_("keyed-bench"), keys_(keys) {
    hostbuilder::HostBuilder host(folder_.path(), "host1");
    std::vector<hostbuilder::IndexEntry> entries;
    entries.reserve(static_cast<size_t>(keys));
    char key[16];
    for (int32_t i = 0; i < keys; ++i) {
      std::snprintf(key, sizeof(key), "K%07d", i);
      entries.push_back({std::string(key, 8), i + 1});
    }
    hostbuilder::IndexOptions options;
    options.key_length = 8;
    image_ = hostbuilder::BuildIndex(entries, options);
    auto& data = host.DataFile("D1:KEYS12");
    hostbuilder::PlaceIndex(data, "IDX", kPosition, image_);
    data.Write();
    data_share_path_ = data.data_share_path();
    data_path_ = host.LocalPath(data_share_path_).string();
  }

  // Points the process at this host and opens the index (the previous state is dropped).
  void Use() {
    ResetProcess();
    ::setenv("BRIMVALE_SHARE_ROOT", folder_.path().c_str(), 1);
    Process().system = std::make_shared<cSystem>();
    Process().system->mUNCDrive = "host1";
    Process().system->mDirectory = "D1";
    Process().open_files = std::make_shared<cOpenFiles>();
    index_ = std::make_shared<cLogicalFile>();
    index_->FileName = "IDX";
    index_->FileType = "I";
    std::string path = data_share_path_;
    index_->OpenFile = iOpenFile(path);
    index_->Position = kPosition;
    index_->RecordLength = host_format::kBlockSize;
    index_->LastRecord = image_.blocks;
  }

  int32_t keys() const { return keys_; }
  const std::string& data_path() const { return data_path_; }
  const hostbuilder::IndexImage& image() const { return image_; }
  const std::shared_ptr<cLogicalFile>& index() const { return index_; }

 private:
  BenchFolder folder_;
  int32_t keys_;
  hostbuilder::IndexImage image_;
  std::string data_share_path_;
  std::string data_path_;
  std::shared_ptr<cLogicalFile> index_;
};

// The computer the line host's terminal map names, and no message boxes.
class BenchPlatform : public PlatformWrapper {
 public:
  BenchPlatform() : PlatformWrapper(DefaultPlatform()) {}
  std::string ComputerName() override { return "PC01"; }
  int32_t HostAddress(const std::string&) override { return 0x0A00A8C0; }
  void CriticalMessage(const std::string&, const std::string&) override {}
};

class LineHost {
 public:
  static constexpr int32_t kLinelLength = 128;
  static constexpr int32_t kElinelLength = 100;
  static constexpr int32_t kLinelBlock = 1;

  explicit LineHost(int32_t records) : folder_("line-bench"), records_(records) {
    const std::filesystem::path shares = folder_.path() / "shares";
    const std::filesystem::path temp = folder_.path() / "temp";
    std::filesystem::create_directories(temp);
    hostbuilder::HostBuilder host(shares, "host1");
    hostbuilder::WriteCatalogIni(temp, hostbuilder::CatalogKeys());
    host.WriteTtymap({"PC01 12,4"});
    host.WriteLinksFile(
        {{":D1:LINEL", "D1:FILE12"}, {":D1:ELINEL", "D1:FILE12"}, {":D1:COMODI", "D1:FILE12"}});
    host.MakeCatalogShare();
    auto& data = host.DataFile("D1:FILE12");
    const int32_t linel_blocks = (records + 1) * kLinelLength / host_format::kBlockSize + 1;
    const int32_t elinel_block = kLinelBlock + linel_blocks;
    const int32_t comodi_block =
        elinel_block + (records + 1) * kElinelLength / host_format::kBlockSize + 1;
    data.AddLogical({"LINEL", 'L', kLinelBlock, kLinelLength, records, 0});
    data.AddLogical({"ELINEL", 'L', elinel_block, kElinelLength, records, 0});

    std::vector<hostbuilder::IndexEntry> comodi;
    std::string name = "PRODUCT LINE NAME NUMBER      ";
    std::string packed_name = Crm(name, kDefaultCodeAlphabet);
    for (int32_t r = 1; r <= records; ++r) {
      const bool live = r % 10 != 0;
      std::string linel(kLinelLength, '\0');
      std::string elinel(kElinelLength, '\0');
      Pack("J", linel, live ? 1 : 0, 1);
      Pack("C", linel, r, 3);
      linel.replace(6, packed_name.size(), packed_name);
      const int32_t commodities = 1 + r % 5;
      linel[27] = 'A';
      if (live) {
        ++live_;
        if (r < 1000) ++decoded_;
        for (int32_t c = 0; c < commodities; ++c) {
          std::string key(4, '\0');
          Pack("C", key, r, 1);
          key[2] = static_cast<char>('A' + c);
          comodi.push_back({key, r});
        }
      }
      data.PutRecord("LINEL", r, linel);
      data.PutRecord("ELINEL", r, elinel);
    }
    keys_ = comodi.size();
    hostbuilder::IndexOptions options;
    options.key_length = 4;
    image_ = hostbuilder::BuildIndex(comodi, options);
    hostbuilder::PlaceIndex(data, "COMODI", comodi_block, image_);
    data.Write();
    shares_ = shares.string();
    temp_ = temp.string();
  }

  // Points the process at this host: share root, TEMP, the bench platform and the given sink.
  void Use(ProgressSink& sink) {
    ResetProcess();
    ::setenv("BRIMVALE_SHARE_ROOT", shares_.c_str(), 1);
    ::setenv("TEMP", temp_.c_str(), 1);
    Process().platform = &platform_;
    Process().sink = &sink;
  }

  int32_t records() const { return records_; }
  int32_t live() const { return live_; }
  int32_t decoded() const { return decoded_; }  // live records with a line number below 1000
  int32_t comodi_keys() const { return static_cast<int32_t>(keys_); }
  const hostbuilder::IndexImage& comodi() const { return image_; }
  const std::string& shares() const { return shares_; }

 private:
  BenchFolder folder_;
  int32_t records_;
  int32_t live_ = 0;
  int32_t decoded_ = 0;
  size_t keys_ = 0;
  hostbuilder::IndexImage image_;
  std::string shares_;
  std::string temp_;
  BenchPlatform platform_;
};

}  // namespace brimvale::bench

#endif  // BRIMVALE_BENCH_BENCH_HOSTS_H_
