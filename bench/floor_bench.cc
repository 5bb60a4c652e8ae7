// Every figure of the data layer beside its floor, in one run, in a fixed table:
//
//   figure                         value         floor   ratio  target
//
// value and floor are in the unit the figure names (ms per run, ns per call, reads or bytes per
// live line, kB); ratio = value / floor. Each time is the median of --runs runs (default 5); the
// line test and the key walks are timed in turns with their floors. The floors: the same positioned
// reads done by a minimal pread loop with no decoding (line test: the reads the line test made,
// replayed; walks: the leaf blocks in chain order; LreadFile: one pread of a record), and for
// counts the minimum the layout requires. The line-based lines
// ("allocs ...", "peak heap ...") check the allocation and memory targets.
//
// The export rows: LINEL exported to CSV as bbtool exports it (a record table with the built-in
// layout, its rows, bbtool's CSV rows), beside the line test over the same records plus the
// formatting alone of as many rows.
//
//   brimvale_floor_bench [--runs=N] [--lines=N] [--keys=N] [--only=line|export|keyed|calls]

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "app/line_test.h"
#include "bb/c_business_basic.h"
#include "bb/initialize_vbb.h"
#include "bbtool_format.h"
#include "bench_hosts.h"
#include "codec/field_codec.h"
#include "codec/host_formats.h"
#include "codec/text_helpers.h"
#include "keyed/key_search.h"
#include "keyed/record_access.h"
#include "logical/logical_open.h"
#include "physical/read_snapshot.h"
#include "platform/posix/local_share_backend.h"
#include "platform/testing/fault_injection_platform.h"
#include "state/process_state.h"
#include "tables/layout_choice.h"
#include "tables/record_table.h"
#include "tables/table_rows.h"

// Heap accounting: calls, bytes in use and the peak, through the replaced global allocator. Off
// while times are taken, so that the accounting does not weigh on the code it measures.
namespace {
bool g_accounting = false;
std::atomic<int64_t> g_allocations{0};
std::atomic<int64_t> g_in_use{0};
std::atomic<int64_t> g_peak{0};

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (!g_accounting) return p;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const int64_t now =
      g_in_use.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
      static_cast<int64_t>(malloc_usable_size(p));
  if (now > g_peak.load(std::memory_order_relaxed)) g_peak.store(now, std::memory_order_relaxed);
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  if (g_accounting)
    g_in_use.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The replaced operator new allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
#pragma GCC diagnostic pop

namespace brimvale::bench {
namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
void Keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

// Median wall time of runs calls of fn, in nanoseconds.
double MedianNs(int runs, const std::function<void()>& fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    fn();
    times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double NsOf(const std::function<void()>& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A figure and its floor timed in turns (figure, floor, figure, ...), so that the machine's
// drift during the measurement weighs on both alike; medians of each, in nanoseconds.
struct Paired {
  double value;
  double floor;
};
Paired PairedMedianNs(int runs, const std::function<void()>& figure,
                      const std::function<void()>& floor) {
  std::vector<double> values;
  std::vector<double> floors;
  for (int i = 0; i < runs; ++i) {
    values.push_back(NsOf(figure));
    floors.push_back(NsOf(floor));
  }
  return {Median(values), Median(floors)};
}

// Per-call time of fn over a batch, median of runs batches.
double PerCallNs(int runs, int64_t batch, const std::function<void()>& fn) {
  return MedianNs(runs,
                  [&] {
                    for (int64_t i = 0; i < batch; ++i) fn();
                  }) /
         static_cast<double>(batch);
}

double AllocationsPerCall(int64_t calls, const std::function<void()>& fn) {
  g_accounting = true;
  const int64_t before = g_allocations.load();
  for (int64_t i = 0; i < calls; ++i) fn();
  g_accounting = false;
  return static_cast<double>(g_allocations.load() - before) / static_cast<double>(calls);
}

void Row(const char* figure, const char* unit, double value, double floor, const char* target) {
  if (floor > 0) {
    std::printf("%-34s %-6s %14.1f %14.1f %7.2fx  %s\n", figure, unit, value, floor, value / floor,
                target);
  } else {
    std::printf("%-34s %-6s %14.1f %14s %8s  %s\n", figure, unit, value, "-", "-", target);
  }
}

class DiscardingSink : public ProgressSink {
 public:
  void Append(ListId, const std::string&) override {}
  int32_t Count(ListId) const override { return 0; }
  std::string Item(ListId, int32_t) const override { return std::string(); }
};

struct LineRun {
  std::shared_ptr<cBusinessBasic> bb;
  LineTestOutcome outcome;
};

// Configuration step and the window's own instance, as a Start makes them before the line test.
std::shared_ptr<cBusinessBasic> StartDataLayer(LineHost& host, ProgressSink& sink) {
  host.Use(sink);
  InitializeVBB();
  return cBusinessBasic::Create();
}

// One positioned read of the recorded trace.
struct Read {
  int fd;
  uint64_t offset;
  size_t length;
};

std::vector<Read> RecordLineTestReads(LineHost& host, ProgressSink& sink,
                                      std::map<std::string, int>& fds, int64_t& bytes) {
  auto bb = StartDataLayer(host, sink);
  FaultInjectionPlatform recorder(*Process().platform);
  Process().platform = &recorder;
  std::string message;
  LineTest(*bb, message);
  bb.reset();
  ResetProcess();
  std::vector<Read> reads;
  bytes = 0;
  for (const IoRecord& record : recorder.records()) {
    if (record.call != IoCall::kRead) continue;
    auto found = fds.find(record.path);
    if (found == fds.end()) {
      LocalShareBackend backend;
      backend.SetRoot(host.shares());
      auto local = backend.Map(record.path);
      int fd = local ? ::open(local->c_str(), O_RDONLY) : -1;
      found = fds.emplace(record.path, fd).first;
    }
    reads.push_back({found->second, record.offset, record.length});
    bytes += static_cast<int64_t>(record.length);
  }
  return reads;
}

void LineTestFigures(int runs, int32_t lines) {
  DiscardingSink sink;
  LineHost host(lines);
  std::map<std::string, int> fds;
  int64_t bytes = 0;
  const std::vector<Read> reads = RecordLineTestReads(host, sink, fds, bytes);

  // The line test itself (the start-up before it is not timed), in turns with the floor.
  std::vector<double> times;
  std::vector<double> floors;
  // As large as the largest read (the read snapshot reads ahead in windows of up to 256 kB).
  size_t largest = 1 << 16;
  for (const Read& read : reads) largest = std::max(largest, read.length);
  std::vector<char> buffer(largest);
  for (int i = 0; i < runs; ++i) {
    auto bb = StartDataLayer(host, sink);
    std::string message;
    LineTestOutcome outcome;
    times.push_back(NsOf([&] { outcome = LineTest(*bb, message); }) / 1e6);
    if (outcome.error_reported || outcome.found != host.decoded()) {
      std::fprintf(stderr, "line test found %d, expected %d\n", outcome.found, host.decoded());
    }
    bb.reset();
    ResetProcess();
    floors.push_back(
        NsOf([&] {
          for (const Read& read : reads) {
            if (::pread(read.fd, buffer.data(), read.length, static_cast<off_t>(read.offset)) < 0) {
              std::abort();
            }
          }
        }) /
        1e6);
  }
  const double floor = Median(floors);
  char figure[64];
  std::snprintf(figure, sizeof figure, "line test %d records", lines);
  Row(figure, "ms", Median(times), floor, "<= 1.30x");

  // The least the layout needs: each record of LINEL once, and for each decoded line its ELINEL
  // record and one root-to-leaf path of COMODI (plus the header).
  const double live = host.live();
  const double minimum_reads = lines + host.decoded() * (1.0 + 1.0 + host.comodi().depth);
  const double minimum_bytes =
      lines * double{LineHost::kLinelLength} +
      host.decoded() *
          (LineHost::kElinelLength + double{host_format::kBlockSize} * (1 + host.comodi().depth));
  Row("read calls per live line", "calls", static_cast<double>(reads.size()) / live,
      minimum_reads / live, "(layout minimum)");
  Row("bytes read per live line", "bytes", static_cast<double>(bytes) / live, minimum_bytes / live,
      "(layout minimum)");
  for (auto& [path, fd] : fds) {
    if (fd >= 0) ::close(fd);
  }
}

// Peak heap during run on a started data layer, for two host sizes: flat when run keeps nothing
// per record.
void PeakHeapRow(const char* what, int32_t small, int32_t large, const char* target,
                 const std::function<void(cBusinessBasic&)>& run) {
  DiscardingSink sink;
  double peaks[2];
  int32_t sizes[2] = {small, large};
  for (int i = 0; i < 2; ++i) {
    LineHost host(sizes[i]);
    auto bb = StartDataLayer(host, sink);
    const int64_t base = g_in_use.load();
    g_peak.store(base);
    g_accounting = true;
    run(*bb);
    g_accounting = false;
    peaks[i] = static_cast<double>(g_peak.load() - base) / 1024.0;
    bb.reset();
    ResetProcess();
  }
  char figure[64];
  std::snprintf(figure, sizeof figure, "peak heap %s %d vs %d", what, large, small);
  Row(figure, "kB", peaks[1], peaks[0], target);
}

void LineTestMemory(int32_t small, int32_t large) {
  PeakHeapRow("line test", small, large, "~1.00x (flat)", [](cBusinessBasic& bb) {
    std::string message;
    LineTest(bb, message);
  });
}

// Output that goes nowhere, as a file or pipe takes it: nothing grows with the rows.
class DiscardingBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return c; }
};

// bbtool export LINEL --csv: the layout bbtool chooses, every live row with its record number
// first, one CSV line each, under one read snapshot (as bbtool reads). Returns the rows.
int64_t ExportCsv(cBusinessBasic& bb, std::ostream& out) {
  const ReadSnapshot snapshot;
  RecordTable table(bb, "LINEL", ChooseLayout("LINEL", std::nullopt, std::nullopt));
  std::string line = "record";
  for (const Column& column : table.columns()) line += "," + column.name;
  out << line << "\r\n";
  std::vector<Variant> row;
  int64_t rows = 0;
  ForEachRecordRow(table, false, [&](int32_t record, bool, const std::vector<Variant>& values) {
    row.assign({Variant(record)});
    row.insert(row.end(), values.begin(), values.end());
    line.clear();
    bbtool::AppendCsvRow(row, line);
    out << line;
    ++rows;
  });
  return rows;
}

// The export beside its floor: the line test over the same records plus the CSV formatting alone
// of as many rows (copies of rows decoded beforehand), timed in turns.
void ExportFigures(int runs, int32_t lines) {
  DiscardingSink sink;
  LineHost host(lines);
  DiscardingBuffer buffer;
  std::ostream out(&buffer);
  std::vector<std::vector<Variant>> decoded;
  {
    auto bb = StartDataLayer(host, sink);
    RecordTable table(*bb, "LINEL", ChooseLayout("LINEL", std::nullopt, std::nullopt));
    ForEachRecordRow(table, false, [&](int32_t record, bool, const std::vector<Variant>& values) {
      decoded.push_back({Variant(record)});
      decoded.back().insert(decoded.back().end(), values.begin(), values.end());
    });
    bb.reset();
    ResetProcess();
  }
  if (static_cast<int32_t>(decoded.size()) != host.decoded()) {
    std::fprintf(stderr, "export rows %zu, expected %d\n", decoded.size(), host.decoded());
  }
  std::vector<double> exports;
  std::vector<double> walks;
  std::vector<double> formats;
  std::string line;
  for (int i = 0; i < runs; ++i) {
    auto bb = StartDataLayer(host, sink);
    exports.push_back(NsOf([&] { Keep(ExportCsv(*bb, out)); }) / 1e6);
    bb.reset();
    ResetProcess();
    bb = StartDataLayer(host, sink);
    std::string message;
    walks.push_back(NsOf([&] { Keep(LineTest(*bb, message)); }) / 1e6);
    bb.reset();
    ResetProcess();
    formats.push_back(NsOf([&] {
                        for (const std::vector<Variant>& row : decoded) {
                          line.clear();
                          bbtool::AppendCsvRow(row, line);
                          out << line;
                        }
                      }) /
                      1e6);
  }
  char figure[64];
  std::snprintf(figure, sizeof figure, "export LINEL CSV vs line test walk");
  Row(figure, "ms", Median(exports), Median(walks) + Median(formats), "<= 2.00x");
  Row("  of which: CSV formatting alone", "ms", Median(formats), 0, "");
}

// Peak heap during the export, measured as the line test's. Most of it is the read snapshot's,
// bounded at 2 MiB: a host too small to fill it shows less.
void ExportMemory(int32_t small, int32_t large, const char* target) {
  DiscardingBuffer buffer;
  std::ostream out(&buffer);
  PeakHeapRow("export", small, large, target, [&](cBusinessBasic& bb) { ExportCsv(bb, out); });
}

// What any walk must add to the leaf reads on this machine, whatever its engine: the same reads
// into a cursor buffer, then every key copied out and its pointer decoded. Unchecked, the step
// trusts the buffer; checked, it makes the cursor checks of an in-leaf KNext step (slot size,
// depth, slot against the slot count, the slots within the block). The compiler barrier per key
// stands for the call boundary, across which every call re-reads its state from the buffers.
// These loops bound the engine's walk from below; they are not the engine.
template <bool kChecked>
int64_t LeafWalkBound(int fd, const std::vector<int32_t>& leaves, int32_t slot_size) {
  using namespace keyed;
  using namespace host_format;
  std::string buff(kCursorLength, '\0');
  Put2(buff.data() + kSlotSizePos - 1, slot_size);
  Put1(buff.data() + kCursorDepthPos - 1, 1);
  std::string key(static_cast<size_t>(slot_size - kPointerWidth), '\0');
  int64_t total = 0;
  for (int32_t leaf : leaves) {
    char* read_to = buff.data() + kCursorBlockPos - 1;
    if (::pread(fd, read_to, host_format::kBlockSize,
                (static_cast<off_t>(KeyedHost::kPosition) + leaf) * host_format::kBlockSize) !=
        host_format::kBlockSize) {
      std::abort();
    }
    Put1(buff.data() + kCursorSlotPos - 1, 0);
    for (;;) {
      char* b = buff.data();
      const char* block = b + kCursorBlockPos - 1;
      const auto slot = static_cast<uint32_t>(Get1(b + kCursorSlotPos - 1));
      const auto count = static_cast<uint32_t>(Get2(block + kSlotCountPos - 1));
      if (slot >= count) break;  // every slot of the leaf taken
      auto size = static_cast<uint32_t>(slot_size);
      if constexpr (kChecked) {
        size = static_cast<uint32_t>(Get2(b + kSlotSizePos - 1));
        const auto depth = static_cast<uint32_t>(Get1(b + kCursorDepthPos - 1));
        if (buff.size() < static_cast<size_t>(kCursorLength) ||
            size - kMinSlotSize > uint32_t{kMaxSlotSize - kMinSlotSize} ||
            depth - 1 >= uint32_t{kMaxDepth} || count * size > uint32_t{kSlotRoom}) {
          std::abort();
        }
      }
      const char* slot_key = block + kBlockHeaderSize + slot * size;
      const size_t key_length = size - kPointerWidth;
      if (kChecked && key.size() != key_length) std::abort();
      CopyKey(key.data(), slot_key, key_length);
      total += Get4(slot_key + key_length);
      Put1(b + kCursorSlotPos - 1, static_cast<int32_t>(slot + 1));
      asm volatile("" : : : "memory");
    }
  }
  return total;
}

void KeyedFigures(int runs, int32_t keys) {
  KeyedHost host(keys);
  host.Use();
  const auto& index = host.index();
  int fd = ::open(host.data_path().c_str(), O_RDONLY);
  char block[host_format::kBlockSize];
  const auto read_leaves = [&] {
    int64_t total = 0;
    for (int32_t leaf : host.image().leaves) {
      if (::pread(fd, block, host_format::kBlockSize,
                  (static_cast<off_t>(KeyedHost::kPosition) + leaf) * host_format::kBlockSize) !=
          host_format::kBlockSize) {
        std::abort();
      }
      total += static_cast<unsigned char>(block[1]);
    }
    Keep(total);
  };

  bool orb = true;
  const Paired walk = PairedMedianNs(
      runs,
      [&] {
        // The caller's own variables, as in any loop over an index.
        std::string buff;
        std::string key;
        int32_t rec = 0;
        bool orb = true;
        KFind(index, buff, key, rec, orb);
        int32_t count = 1;
        for (;;) {
          KNext(index, buff, key, rec, orb);
          if (rec == 0) break;
          ++count;
        }
        if (count != keys) std::abort();
      },
      read_leaves);
  const Paired count = PairedMedianNs(
      runs,
      [&] {
        if (KCount(index, orb) != keys) std::abort();
      },
      read_leaves);
  const int32_t slot_size = host.image().slot_size;
  const Paired unchecked = PairedMedianNs(
      runs, [&] { Keep(LeafWalkBound<false>(fd, host.image().leaves, slot_size)); }, read_leaves);
  const Paired checked = PairedMedianNs(
      runs, [&] { Keep(LeafWalkBound<true>(fd, host.image().leaves, slot_size)); }, read_leaves);
  ::close(fd);
  char figure[64];
  std::snprintf(figure, sizeof figure, "KNext walk %d keys", keys);
  Row(figure, "ms", walk.value / 1e6, walk.floor / 1e6, "<= 1.50x");
  std::snprintf(figure, sizeof figure, "KCount %d keys", keys);
  Row(figure, "ms", count.value / 1e6, count.floor / 1e6, "<= 1.50x");
  Row("bound: leaf walk, no checks", "ms", unchecked.value / 1e6, unchecked.floor / 1e6, "");
  Row("bound: leaf walk, cursor checks", "ms", checked.value / 1e6, checked.floor / 1e6, "");
  ResetProcess();
}

void PerCallFigures(int runs) {
  DiscardingSink sink;
  LineHost host(20000);
  auto bb = StartDataLayer(host, sink);
  std::shared_ptr<cLogicalFile> linel = LogicalOpen("LINEL");
  if (!linel) std::abort();
  const int64_t batch = 200000;

  Row("LogicalOpen of an open name", "ns",
      PerCallNs(runs, batch, [&] { Keep(LogicalOpen("LINEL")); }), 0, "");

  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> pick(1, host.records());
  std::vector<int32_t> numbers(4096);
  for (auto& n : numbers) n = pick(random);
  size_t next = 0;
  bool orb = true;
  const double lread =
      PerCallNs(runs, batch, [&] { Keep(LreadFile(linel, numbers[next++ & 4095], orb)); });
  LocalShareBackend backend;
  backend.SetRoot(host.shares());
  const int fd = ::open(backend.Map(linel->OpenFile->Path)->c_str(), O_RDONLY);
  char record[LineHost::kLinelLength];
  const double pread_floor = PerCallNs(runs, batch, [&] {
    const int64_t offset = static_cast<int64_t>(numbers[next++ & 4095]) * LineHost::kLinelLength +
                           int64_t{LineHost::kLinelBlock} * host_format::kBlockSize;
    if (::pread(fd, record, sizeof record, offset) < 0) std::abort();
  });
  ::close(fd);
  Row("LreadFile of a random record", "ns", lread, pread_floor, "");

  std::string data(64, '\0');
  int32_t value = 0;
  Row("Pack L", "ns", PerCallNs(runs, batch * 10, [&] { Pack("L", data, ++value, 9); }), 0, "");
  Row("Unpack L", "ns", PerCallNs(runs, batch * 10, [&] { Keep(Unpack("L", data, 9)); }), 0, "");
  std::string text = "ACME TOOL CO. 1234/5678, LINE ";
  std::string packed = Crm(text, kDefaultCodeAlphabet);
  Row("Crm of 30 characters", "ns",
      PerCallNs(runs, batch, [&] { Keep(Crm(text, kDefaultCodeAlphabet)); }), 0, "");
  Row("Ucm of 20 bytes", "ns",
      PerCallNs(runs, batch, [&] { Keep(Ucm(packed, kDefaultCodeAlphabet)); }), 0, "");

  Row("allocs per Pack", "count", AllocationsPerCall(10000, [&] { Pack("L", data, ++value, 9); }),
      0, "0");
  Row("allocs per Unpack", "count", AllocationsPerCall(10000, [&] { Keep(Unpack("L", data, 9)); }),
      0, "0");
  Row("allocs per LreadFile (128 bytes)", "count",
      AllocationsPerCall(10000, [&] { Keep(LreadFile(linel, numbers[next++ & 4095], orb)); }), 0,
      "1 (the returned string)");
  std::string into(LineHost::kLinelLength, ' ');  // a loop's string, after its first record
  Row("allocs per LreadFileInto", "count",
      AllocationsPerCall(10000, [&] { LreadFileInto(linel, numbers[next++ & 4095], into, orb); }),
      0, "0");
  linel.reset();
  bb.reset();
  ResetProcess();
}

int Flag(int argc, char** argv, const char* name, int fallback) {
  const size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
      return std::atoi(argv[i] + length + 1);
    }
  }
  return fallback;
}

}  // namespace
}  // namespace brimvale::bench

int main(int argc, char** argv) {
  using namespace brimvale::bench;
  const int runs = Flag(argc, argv, "--runs", 5);
  const int lines = Flag(argc, argv, "--lines", 50000);
  const int keys = Flag(argc, argv, "--keys", 1000000);
  std::printf("brimvale floor benchmark 1 (median of %d runs)\n", runs);
  std::printf("%-34s %-6s %14s %14s %8s  %s\n", "figure", "unit", "value", "floor", "ratio",
              "target");
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
  }
  if (only.empty() || only == "line") {
    LineTestFigures(runs, lines);
    LineTestMemory(lines / 5, lines);
  }
  if (only.empty() || only == "export") {
    ExportFigures(runs, lines);
    ExportMemory(lines / 5, lines, "<= 1.20x");
    ExportMemory(lines / 2, lines, "");
  }
  if (only.empty() || only == "keyed") KeyedFigures(runs, keys);
  if (only.empty() || only == "calls") PerCallFigures(runs);
  return 0;
}
