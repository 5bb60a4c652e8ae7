// The data layer over loopback SMB, against a private smbd on 127.0.0.1 (tests/support's
// SambaServer; needs root): the round trip of one 512-byte read on an open file, a walk over
// every record of a direct file (LINEL, 128-byte records) with LreadFile, and the whole line test
// (start-ups included) on a line host copied into the server's share, counting the share reads
// each record and each listed line costs. The round trip and the line test are measured at three
// network round trips: 0 (plain loopback), 2 ms and 20 ms, the latter two through a relay that
// holds every byte back by half the round trip each way (tests/support's LatencyRelay). The report
// prints the time per record and per listed line as a multiple of the 512-byte round trip, and
// ends with one line per round trip, with the requests the relay saw per run where a relay stands
// between (2 and 20 ms):
//   rtt 20 ms: line test 0.52 s, 0.019 share reads per listed line, 900 lines, 24 requests
// The line test here is the whole Start as the window runs it: the configuration step, both
// start-ups, the line test and the log with its copy to CATCON. Last, the whole diagnosis of a
// healthy demo host at 20 ms:
//   rtt 20 ms: diagnosis 1.2 s, passed

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "../tests/support/latency_relay.h"
#include "../tests/support/samba_server.h"
#include "app/demo_host.h"
#include "app/diagnosis.h"
#include "app/line_test.h"
#include "app/run_sequence.h"
#include "bb/c_business_basic.h"
#include "bb/initialize_vbb.h"
#include "bench_hosts.h"
#include "codec/host_formats.h"
#include "hostbuilder/host_builder.h"
#include "keyed/record_access.h"
#include "logical/c_logical_file.h"
#include "physical/c_open_files.h"
#include "physical/global_connectivity.h"
#include "platform/platform_wrapper.h"
#include "state/c_system.h"
#include "state/default_platform.h"
#include "state/process_state.h"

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
    std::optional<OpenStatus> StatusAtOpen() override { return file_->StatusAtOpen(); }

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

// The relay that reaches the private smbd with a round trip of rtt_ms (nullptr for 0: plain
// loopback). Made on first use and kept for the process: the SMB client keeps its connections.
testing::LatencyRelay* RelayAt(int rtt_ms) {
  if (rtt_ms == 0) return nullptr;
  static auto* relays = new std::map<int, std::unique_ptr<testing::LatencyRelay>>();
  auto& relay = (*relays)[rtt_ms];
  if (!relay) {
    relay = std::make_unique<testing::LatencyRelay>(Host().samba->port(),
                                                    std::chrono::milliseconds(rtt_ms));
  }
  return relay.get();
}

std::string ServerAt(int rtt_ms) {
  return rtt_ms == 0 ? Host().samba->server() : RelayAt(rtt_ms)->server();
}

// A share path with its server replaced.
std::string OnServer(const std::string& path, const std::string& server) {
  const size_t end = path.find('\\', 2);
  return "\\\\" + server + path.substr(end);
}

// One 512-byte read at a random block of the file, on an open connection.
void BM_SmbRead512RoundTrip(benchmark::State& state) {
  if (!Ready(state)) return;
  const int rtt_ms = static_cast<int>(state.range(0));
  std::unique_ptr<RandomAccessFile> data = DefaultPlatform().Open(
      OnServer(Host().linel->OpenFile->Path, ServerAt(rtt_ms)), OpenMode::kExisting);
  std::mt19937 random(5);
  const uint64_t blocks = data->Size() / host_format::kBlockSize;
  char block[host_format::kBlockSize];
  for (auto _ : state) {
    uint64_t offset = (random() % blocks) * host_format::kBlockSize;
    if (data->ReadAt(offset, host_format::kBlockSize, block) != host_format::kBlockSize)
      state.SkipWithError("short read");
  }
}
BENCHMARK(BM_SmbRead512RoundTrip)
    ->ArgName("rtt_ms")
    ->Arg(0)
    ->Arg(2)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);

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
// line host (about 900 lines listed, each with its ELINEL record and COMODI walk), with the
// server reached at the round trip of the argument. Registered last: the line host's files
// replace the record walk's in the share.
void BM_SmbLineTest(benchmark::State& state) {
  if (!Ready(state)) return;
  const int rtt_ms = static_cast<int>(state.range(0));
  static bench::LineHost* lines = new bench::LineHost(1500);
  testing::SambaServer& samba = *Host().samba;
  static bool copied = false;
  if (!copied) {
    copied = true;
    std::filesystem::copy(std::filesystem::path(lines->shares()) / "host1" / "KELDLNK",
                          samba.ShareDir("KELDLNK"),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }
  const std::filesystem::path temp =
      samba.share_root().parent_path() / ("bench-temp-" + std::to_string(rtt_ms));
  std::filesystem::create_directories(temp);
  hostbuilder::WriteCatalogIni(temp, hostbuilder::CatalogKeys(ServerAt(rtt_ms)));
  ::setenv("TEMP", temp.c_str(), 1);

  MemorySink sink;
  ProgressSink* const previous_sink = Process().sink;
  Process().sink = &sink;
  int64_t reads = 0;
  int64_t listed = 0;
  // One Start first, outside the count: it makes the connections (to KELDLNK and CATCON) that
  // the process keeps, as a window's second Start finds them.
  RunSequence().Start();
  const testing::LatencyRelay* relay = RelayAt(rtt_ms);
  const int64_t requests_before = relay ? relay->client_bursts() : 0;
  const int64_t connections_before = relay ? relay->connections() : 0;
  for (auto _ : state) {
    const int64_t before = Host().platform.reads;
    const int32_t listed_before = sink.Count(ListId::kList3);
    RunSequence run;
    run.Start();
    if (!run.Passed()) state.SkipWithError("the Start did not pass");
    listed += sink.Count(ListId::kList3) - listed_before;
    reads += Host().platform.reads - before;
  }
  Process().sink = previous_sink;
  state.counters["reads_per_listed_line"] =
      static_cast<double>(reads) / static_cast<double>(std::max<int64_t>(listed, 1));
  state.counters["listed_per_run"] =
      static_cast<double>(listed) / static_cast<double>(state.iterations());
  if (relay) {
    // What the relay saw: requests the client sent (close to round trips) and new connections.
    state.counters["requests_per_listed_line"] =
        static_cast<double>(relay->client_bursts() - requests_before) /
        static_cast<double>(std::max<int64_t>(listed, 1));
    state.counters["requests_per_run"] =
        static_cast<double>(relay->client_bursts() - requests_before) /
        static_cast<double>(state.iterations());
    state.counters["connections_per_run"] =
        static_cast<double>(relay->connections() - connections_before) /
        static_cast<double>(state.iterations());
  }
}
// A run at 20 ms takes minutes before the read snapshot; one is enough there.
BENCHMARK(BM_SmbLineTest)->ArgName("rtt_ms")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SmbLineTest)->ArgName("rtt_ms")->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SmbLineTest)->ArgName("rtt_ms")->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole diagnosis of a healthy demo host (this computer in its terminal map) at the round
// trip of the argument. Registered after the line test: the demo host replaces its files.
void BM_SmbDiagnosis(benchmark::State& state) {
  if (!Ready(state)) return;
  const int rtt_ms = static_cast<int>(state.range(0));
  testing::SambaServer& samba = *Host().samba;
  BuildDemoShares(samba.share_root(), samba.server(), Host().platform.ComputerName());
  const std::filesystem::path temp =
      samba.share_root().parent_path() / ("bench-diagnosis-" + std::to_string(rtt_ms));
  std::filesystem::create_directories(temp);
  WriteDemoCatalog(temp, ServerAt(rtt_ms));
  ::setenv("TEMP", temp.c_str(), 1);
  bool passed = true;
  for (auto _ : state) {
    const Diagnosis diagnosis = RunDiagnosis();
    passed = passed && diagnosis.Passed();
    for (const DiagnosisStep& step : diagnosis.steps) {
      std::fprintf(stderr, "  %s: %s, %lld ms%s%s\n", step.id.c_str(), StatusName(step.status),
                   static_cast<long long>(step.ms), step.status == StepStatus::kOk ? "" : ": ",
                   step.status == StepStatus::kOk ? "" : step.found.c_str());
    }
  }
  state.counters["passed"] = passed ? 1 : 0;
}
BENCHMARK(BM_SmbDiagnosis)
    ->ArgName("rtt_ms")
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace brimvale

// Prints the time per record and per listed line as a multiple of the 512-byte round trip at the
// same network round trip, and at the end one summary line per round trip.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const int rtt_ms = RoundTripOf(name);
      Row& row = rows_[rtt_ms];
      if (name.find("Read512") != std::string::npos) row.round_trip = seconds;
      if (name.find("Diagnosis") != std::string::npos) {
        const auto passed = run.counters.find("passed");
        row.diagnosis = seconds;
        row.diagnosis_passed = passed != run.counters.end() && passed->second.value > 0;
      }
      if (name.find("LineTest") != std::string::npos) {
        const auto requests = run.counters.find("requests_per_run");
        if (requests != run.counters.end()) row.requests = requests->second.value;
        const auto listed = run.counters.find("listed_per_run");
        const auto reads = run.counters.find("reads_per_listed_line");
        if (listed == run.counters.end() || reads == run.counters.end()) continue;
        row.line_test = seconds;
        row.lines = listed->second.value;
        row.reads_per_line = reads->second.value;
        if (row.lines > 0 && row.round_trip > 0) {
          const double per_line = seconds / row.lines;
          std::printf(
              "  rtt %d ms, one listed line (whole run): %.1f us = %.2f x the 512-byte round trip "
              "(%.1f us)\n",
              rtt_ms, per_line * 1e6, per_line / row.round_trip, row.round_trip * 1e6);
        }
      }
      if (name.find("RecordWalk") != std::string::npos && rows_[0].round_trip > 0) {
        const double per_record = seconds / brimvale::kRecords;
        std::printf("  one record: %.1f us = %.2f x the 512-byte round trip (%.1f us)\n",
                    per_record * 1e6, per_record / rows_[0].round_trip, rows_[0].round_trip * 1e6);
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [rtt_ms, row] : rows_) {
      if (row.line_test <= 0) continue;
      std::printf("rtt %d ms: line test %.3g s, %.2g share reads per listed line, %.0f lines",
                  rtt_ms, row.line_test, row.reads_per_line, row.lines);
      if (row.requests >= 0) std::printf(", %.0f requests", row.requests);
      std::printf("\n");
    }
    for (const auto& [rtt_ms, row] : rows_) {
      if (row.diagnosis <= 0) continue;
      std::printf("rtt %d ms: diagnosis %.3g s, %s\n", rtt_ms, row.diagnosis,
                  row.diagnosis_passed ? "passed" : "not passed");
    }
    std::fflush(stdout);
  }

 private:
  struct Row {
    double round_trip = 0;
    double line_test = 0;
    double reads_per_line = 0;
    double lines = 0;
    double requests = -1;  // none counted without a relay
    double diagnosis = 0;
    bool diagnosis_passed = false;
  };

  // The round trip of a benchmark named ".../rtt_ms:20"; 0 without one.
  static int RoundTripOf(const std::string& name) {
    const size_t at = name.find("rtt_ms:");
    return at == std::string::npos ? 0 : std::atoi(name.c_str() + at + 7);
  }

  std::map<int, Row> rows_;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
