#ifndef BRIMVALE_FUZZ_FUZZ_SHARE_H_
#define BRIMVALE_FUZZ_FUZZ_SHARE_H_

// What every fuzz target shares: shares held in memory (nothing of an input touches the disk but
// the configuration file and the log in a private temporary directory, removed at exit), a
// platform with a fixed computer name and address that records message boxes instead of showing
// them, and a sink that discards. Each input starts from a reset process with cSystem naming
// server "host1" and data directory "D1".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "hostbuilder/host_builder.h"
#include "platform/memory_share_backend.h"

namespace brimvale::fuzz {

// The process's fuzzing host. Created on first use.
class FuzzShare {
 public:
  static FuzzShare& Get();

  // Resets the process, installs the fuzzing platform and sink, and sets cSystem; with clear,
  // removes what an earlier input left in the shares and in TEMP.
  void Begin(bool clear = true);
  // Releases everything the input opened.
  void End();

  hostbuilder::HostBuilder& host() { return *host_; }
  const std::filesystem::path& temp_dir() const { return temp_dir_; }

 private:
  FuzzShare();
  ~FuzzShare();

  std::filesystem::path base_;
  std::filesystem::path temp_dir_;
  MemoryShareBackend shares_;
  hostbuilder::HostBuilder* host_;
};

// The input as a byte string.
inline std::string Input(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace brimvale::fuzz

#endif  // BRIMVALE_FUZZ_FUZZ_SHARE_H_
