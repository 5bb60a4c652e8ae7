// The data layer over loopback SMB, against a private smbd on 127.0.0.1 (tests/support's
// SambaServer; needs root): the round trip of one 512-byte read on an open file, and a walk over
// every record of a direct file (LINEL, 128-byte records) with LreadFile, counting the share reads
// each record costs. The report prints the time per record as a multiple of the 512-byte round
// trip. The line test's own walk (decoding each live LINE record) is not measured here: the LINE
// record class is not in the tree yet; the record walk is the I/O part of that walk.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "../tests/support/samba_server.h"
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
