// Key walks over an index of 1,000,000 keys built by the host builder, against the floor of
// reading the same leaf blocks with plain positioned reads. The engine's time per leaf is
// reported as a ratio to that floor (target: within 1.5).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_hosts.h"
#include "codec/host_formats.h"
#include "hostbuilder/host_builder.h"
#include "hostbuilder/index_builder.h"
#include "keyed/key_search.h"
#include "logical/c_logical_file.h"
#include "physical/c_open_files.h"
#include "physical/global_connectivity.h"
#include "state/c_system.h"
#include "state/process_state.h"

namespace brimvale {
namespace {

constexpr int32_t kKeys = 1000000;
constexpr int32_t kPosition = bench::KeyedHost::kPosition;

// Built on first use; removed by main once the benchmarks have run.
bench::KeyedHost* g_host = nullptr;

bench::KeyedHost& Host() {
  if (g_host == nullptr) {
    g_host = new bench::KeyedHost(kKeys);
    g_host->Use();
  }
  return *g_host;
}

// The floor: every leaf block read with pread, in chain order, touching its slot count.
void BM_FloorLeafReads(benchmark::State& state) {
  bench::KeyedHost& host = Host();
  int fd = ::open(host.data_path().c_str(), O_RDONLY);
  char block[host_format::kBlockSize];
  for (auto _ : state) {
    int64_t total = 0;
    for (int32_t leaf : host.image().leaves) {
      if (::pread(fd, block, host_format::kBlockSize,
                  (static_cast<off_t>(kPosition) + leaf) * host_format::kBlockSize) !=
          host_format::kBlockSize) {
        state.SkipWithError("short read");
        break;
      }
      total += (static_cast<unsigned char>(block[0]) << 8) | static_cast<unsigned char>(block[1]);
    }
    benchmark::DoNotOptimize(total);
  }
  ::close(fd);
  state.counters["leaves"] = static_cast<double>(host.image().leaves.size());
}
BENCHMARK(BM_FloorLeafReads)->Unit(benchmark::kMillisecond);

void BM_KNextWalk(benchmark::State& state) {
  bench::KeyedHost& host = Host();
  std::string buff, key;
  key.reserve(16);
  int32_t rec = 0;
  bool orb = true;
  for (auto _ : state) {
    key.clear();
    KFind(host.index(), buff, key, rec, orb);
    int32_t count = 1;
    for (;;) {
      KNext(host.index(), buff, key, rec, orb);
      if (rec == 0) break;
      ++count;
    }
    if (count != kKeys) state.SkipWithError("wrong key count");
  }
}
BENCHMARK(BM_KNextWalk)->Unit(benchmark::kMillisecond);

// One step inside a leaf, without its crossings: the cursor walks the first leaf and is put back
// on its first slot before the last one. Time per key.
void BM_KNextInLeaf(benchmark::State& state) {
  bench::KeyedHost& host = Host();
  std::string buff;
  std::string key;
  int32_t rec = 0;
  bool orb = true;
  KFind(host.index(), buff, key, rec, orb);
  const int32_t count = host_format::Get2(buff.data() + host_format::kCursorBlockPos - 1);
  int32_t slot = 1;
  for (auto _ : state) {
    if (++slot == count) {
      host_format::Put1(buff.data() + host_format::kCursorSlotPos - 1, 1);
      slot = 1;
    }
    KNext(host.index(), buff, key, rec, orb);
    benchmark::DoNotOptimize(rec);
  }
}
BENCHMARK(BM_KNextInLeaf);

void BM_KCount(benchmark::State& state) {
  bench::KeyedHost& host = Host();
  bool orb = true;
  for (auto _ : state) {
    int32_t count = KCount(host.index(), orb);
    if (count != kKeys) state.SkipWithError("wrong key count");
  }
}
BENCHMARK(BM_KCount)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brimvale

// Runs the three and prints each walk's ratio to the floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      double per_iteration = run.GetAdjustedRealTime();
      std::string name = run.benchmark_name();
      if (name.find("Floor") != std::string::npos) floor_ = per_iteration;
      if (floor_ > 0 && name.find("Floor") == std::string::npos &&
          name.find("InLeaf") == std::string::npos) {
        std::printf("  %s / floor = %.2fx (target 1.5x)\n", name.c_str(), per_iteration / floor_);
      }
    }
  }

 private:
  double floor_ = 0;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  brimvale::ResetProcess();
  delete brimvale::g_host;
  return 0;
}
