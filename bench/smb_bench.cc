// The data layer over loopback SMB, against a private smbd on 127.0.0.1 (tests/support's
// SambaServer; needs root): the round trip of one 512-byte read on an open file, a walk over
// every record of a direct file (LINEL, 128-byte records) with LreadFile, and the whole line test
// (start-ups included) on a line host copied into the server's share, counting the share reads
// each record and each listed line costs. The report prints the time per record and per listed
// line as a multiple of the 512-byte round trip.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "../tests/support/samba_server.h"
#include "app/line_test.h"
#include "bb/c_business_basic.h"
#include "bench_hosts.h"
#include "env/initialize_vbb.h"
#include "env/c_system.h"
#include "env/process_state.h"
#include "hostbuilder/host_builder.h"
#include "keyed/record_access.h"
#include "logical/c_logical_file.h"
#include "physical/c_open_files.h"
#include "physical/global_connectivity.h"
#include "platform/linux_platform.h"
#include "platform/platform_wrapper.h"

namespace brimvale {
namespace {

constexpr int32_t kRecords = 2000;
constexpr int32_t kRecordLength = 128;

// Counts the share reads that go through the platform.
class CountingPlatform : public PlatformWrapper {
 public:
  CountingPlatform() : PlatformWrapper(DefaultPlatform()) {}
  int64_t reads = 0;

  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override {
    return std::make_unique<CountingFile>(target().Open(path, mode), reads);
  }

 private:
  class CountingFile : public RandomAccessFile {
   public:
    CountingFile(std::unique_ptr<RandomAccessFile> file, int64_t& reads)
        : file_(std::move(file)), reads_(reads) {}
    size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
      ++reads_;
      return file_->ReadAt(offset, n, buf);
    }
    void WriteAt(uint64_t offset, const char* data, size_t n) override {
      file_->WriteAt(offset, data, n);
    }
    uint64_t Size() override { return file_->Size(); }

   private:
    std::unique_ptr<RandomAccessFile> file_;
    int64_t& reads_;
  };
};

struct BenchHost {
  testing::SambaServer* samba = nullptr;
  CountingPlatform platform;
  std::shared_ptr<cLogicalFile> linel;
  std::unique_ptr<RandomAccessFile> data;  // the same data file, opened directly

  BenchHost() {
    samba = testing::SambaServer::Get();
    if (samba == nullptr) return;
    ::unsetenv("BRIMVALE_SHARE_ROOT");  // share paths go over SMB
    hostbuilder::HostBuilder host(samba->share_root(), samba->server());
    host.WriteLinksFile({{":D1:LINEL", "D1:FILE12"}});
    auto& file = host.DataFile("D1:FILE12");
    file.AddLogical({"LINEL", 'L', 1, kRecordLength, kRecords, 0});
    for (int32_t r = 1; r <= kRecords; ++r) {
      file.PutRecord("LINEL", r, std::string(kRecordLength, static_cast<char>('A' + r % 26)));
    }
    file.Write();

    ResetProcess();
    Process().platform = &platform;
    Process().system = std::make_shared<cSystem>();
    Process().system->mUNCDrive = samba->server();
    Process().system->mDirectory = "D1";
    Process().open_files = std::make_shared<cOpenFiles>();
    std::string path = file.data_share_path();
    linel = std::make_shared<cLogicalFile>();
    linel->FileName = "LINEL";
    linel->FileType = "L";
    linel->OpenFile = iOpenFile(path);
    linel->Position = 1;
    linel->RecordLength = kRecordLength;
    linel->LastRecord = kRecords;
    data = DefaultPlatform().Open(path, OpenMode::kExisting);
  }
};

BenchHost& Host() {
  static BenchHost* host = new BenchHost();
  return *host;
}

bool Ready(benchmark::State& state) {
  if (Host().samba != nullptr && Host().linel && Host().linel->OpenFile) return true;
  state.SkipWithError(("no Samba server: " + testing::SambaServer::Reason()).c_str());
  return false;
}

// One 512-byte read at a random block of the file, on the open connection.
void BM_SmbRead512RoundTrip(benchmark::State& state) {
  if (!Ready(state)) return;
  std::mt19937 random(5);
  const uint64_t blocks = Host().data->Size() / 512;
  char block[512];
  for (auto _ : state) {
    uint64_t offset = (random() % blocks) * 512;
    if (Host().data->ReadAt(offset, 512, block) != 512) state.SkipWithError("short read");
  }
}
BENCHMARK(BM_SmbRead512RoundTrip)->Unit(benchmark::kMicrosecond);

// Every record of LINEL read in order, as the line test walks it.
void BM_SmbRecordWalk(benchmark::State& state) {
  if (!Ready(state)) return;
  bool orb = true;
  const int64_t before = Host().platform.reads;
  for (auto _ : state) {
    for (int32_t r = 1; r <= kRecords; ++r) {
      benchmark::DoNotOptimize(LreadFile(Host().linel, r, orb));
    }
  }
  const double records = static_cast<double>(state.iterations()) * kRecords;
  state.counters["reads_per_record"] =
      static_cast<double>(Host().platform.reads - before) / records;
  state.SetItemsProcessed(static_cast<int64_t>(records));
}
BENCHMARK(BM_SmbRecordWalk)->Unit(benchmark::kMillisecond);

// The line test over SMB: the configuration step, both start-ups and the walk of a 1,500-record
// line host (about 900 lines listed, each with its ELINEL record and COMODI walk). Registered
// last: the line host's files replace the record walk's in the share.
void BM_SmbLineTest(benchmark::State& state) {
  if (!Ready(state)) return;
  static bench::LineHost* lines = new bench::LineHost(1500);
  testing::SambaServer& samba = *Host().samba;
  const std::filesystem::path keldlnk = samba.ShareDir("KELDLNK");
  std::filesystem::copy(std::filesystem::path(lines->shares()) / "host1" / "KELDLNK", keldlnk,
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path temp = samba.share_root().parent_path() / "bench-temp";
  std::filesystem::create_directories(temp);
  hostbuilder::WriteCatalogIni(temp, hostbuilder::CatalogKeys(samba.server()));
  ::setenv("TEMP", temp.c_str(), 1);

  MemorySink sink;
  Process().sink = &sink;
  int64_t reads = 0;
  int64_t listed = 0;
  for (auto _ : state) {
    const int64_t before = Host().platform.reads;
    InitializeVBB();
    auto bb = cBusinessBasic::Create();
    std::string message;
    listed += LineTest(*bb, message).found;
    bb.reset();
    reads += Host().platform.reads - before;
  }
  state.counters["reads_per_listed_line"] =
      static_cast<double>(reads) / static_cast<double>(std::max<int64_t>(listed, 1));
  state.counters["listed_per_run"] =
      static_cast<double>(listed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SmbLineTest)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace brimvale

// Prints the time per record as a multiple of the 512-byte round trip.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      if (name.find("Read512") != std::string::npos) round_trip_ = seconds;
      if (name.find("LineTest") != std::string::npos && round_trip_ > 0) {
        const auto listed = run.counters.find("listed_per_run");
        if (listed != run.counters.end() && listed->second.value > 0) {
          const double per_line = seconds / listed->second.value;
          std::printf("  one listed line (whole run): %.1f us = %.2f x the 512-byte round trip\n",
                      per_line * 1e6, per_line / round_trip_);
        }
      }
      if (name.find("RecordWalk") != std::string::npos && round_trip_ > 0) {
        const double per_record = seconds / brimvale::kRecords;
        std::printf("  one record: %.1f us = %.2f x the 512-byte round trip (%.1f us)\n",
                    per_record * 1e6, per_record / round_trip_, round_trip_ * 1e6);
      }
    }
  }

 private:
  double round_trip_ = 0;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
