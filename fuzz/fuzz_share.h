#ifndef BRIMVALE_FUZZ_FUZZ_SHARE_H_
#define BRIMVALE_FUZZ_FUZZ_SHARE_H_

// What every fuzz target shares: shares held in memory, TEMP among them (nothing of an input
// touches the disk), a platform with a fixed computer name and address that records message boxes
// instead of showing them, and a sink that discards. Each input starts from a reset process with
// cSystem naming server "host1" and data directory "D1", on the host the target built for its
// first input: what an input wrote to the shares is gone before the next one starts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hostbuilder/host_builder.h"
#include "platform/testing/memory_share_backend.h"

namespace brimvale::fuzz {

// TEMP of the fuzzing platform, a folder of the shares in memory.
inline constexpr const char* kTempDir = "\\\\fuzztemp\\TEMP\\";

// The process's fuzzing host. Created on first use.
class FuzzShare {
 public:
  using Build = std::function<void(hostbuilder::HostBuilder&)>;

  static FuzzShare& Get();

  // Resets the process, installs the fuzzing platform and sink, and sets cSystem. On the first
  // call, build (when given) writes the host every input starts from; on later calls the shares
  // are put back to that host.
  void Begin(const Build& build = nullptr);
  // Releases everything the input opened.
  void End();

  hostbuilder::HostBuilder& host() { return host_; }
  // Writes a file into TEMP.
  void WriteTemp(const std::string& name, const std::string& bytes);

 private:
  FuzzShare();

  MemoryShareBackend shares_;
  hostbuilder::HostBuilder host_;
  // The host every input starts from, once built.
  std::optional<MemoryShareBackend::Snapshot> built_;
};

// The input as a byte string.
inline std::string Input(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace brimvale::fuzz

#endif  // BRIMVALE_FUZZ_FUZZ_SHARE_H_
