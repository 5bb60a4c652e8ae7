// Cost per call of the field codec and of packed text, with the heap allocations each call makes
// (counted by the replaced global operator new below): Pack and Unpack make none, Crm and Ucm only
// their result string.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "codec/field_codec.h"
#include "codec/text_helpers.h"
#include "state/process_state.h"

namespace {

std::atomic<int64_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace brimvale {
namespace {

// Reports the allocations made inside the timed loop, per iteration.
class AllocationCounter {
 public:
  AllocationCounter() : start_(g_allocations.load()) {}
  void Report(benchmark::State& state) const {
    state.counters["allocs_per_call"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - start_), benchmark::Counter::kAvgIterations);
  }

 private:
  int64_t start_;
};

void BM_PackByReferenceCode(benchmark::State& state) {
  std::string data(64, '\0');
  std::string code = "l";
  int32_t value = 0;
  AllocationCounter counter;
  for (auto _ : state) {
    Pack(code, data, ++value, 9);
    benchmark::DoNotOptimize(data.data());
  }
  counter.Report(state);
}
BENCHMARK(BM_PackByReferenceCode);

void BM_PackLiteralCode(benchmark::State& state) {
  std::string data(64, '\0');
  int32_t value = 0;
  AllocationCounter counter;
  for (auto _ : state) {
    Pack("c", data, ++value, 3);
    benchmark::DoNotOptimize(data.data());
  }
  counter.Report(state);
}
BENCHMARK(BM_PackLiteralCode);

void BM_UnpackByReferenceCode(benchmark::State& state) {
  const std::string data(64, '\x81');
  std::string code = "k";
  AllocationCounter counter;
  for (auto _ : state) benchmark::DoNotOptimize(Unpack(code, data, 17));
  counter.Report(state);
}
BENCHMARK(BM_UnpackByReferenceCode);

void BM_UnpackLiteralCode(benchmark::State& state) {
  const std::string data(64, '\x81');
  AllocationCounter counter;
  for (auto _ : state) benchmark::DoNotOptimize(Unpack("J", data, 17));
  counter.Report(state);
}
BENCHMARK(BM_UnpackLiteralCode);

// A 30-character text, already a multiple of three: no padding, one 20-byte result.
void BM_Crm(benchmark::State& state) {
  ResetProcess();
  std::string source = "ACME TOOL CO. 1234/5678, LINE ";
  AllocationCounter counter;
  for (auto _ : state) benchmark::DoNotOptimize(Crm(source, kDefaultCodeAlphabet));
  counter.Report(state);
}
BENCHMARK(BM_Crm);

// 20 packed bytes, already even: no padding, one 30-character result.
void BM_Ucm(benchmark::State& state) {
  ResetProcess();
  std::string text = "ACME TOOL CO. 1234/5678, LINE ";
  std::string packed = Crm(text, kDefaultCodeAlphabet);
  AllocationCounter counter;
  for (auto _ : state) benchmark::DoNotOptimize(Ucm(packed, kDefaultCodeAlphabet));
  counter.Report(state);
}
BENCHMARK(BM_Ucm);

}  // namespace
}  // namespace brimvale

BENCHMARK_MAIN();
