#include "fuzz_share.h"

#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <system_error>

#include "env/c_system.h"
#include "env/process_state.h"
#include "platform/linux_platform.h"
#include "platform/platform_wrapper.h"
#include "platform/progress_sink.h"

namespace brimvale::fuzz {

namespace {

// The platform of this build with its shares in memory.
LinuxPlatform& MemoryPlatform(const MemoryShareBackend& shares) {
  static LinuxPlatform* platform = [&] {
    auto* made = new LinuxPlatform();
    made->SetShareBackend(std::make_unique<MemoryShareBackend>(shares));
    return made;
  }();
  return *platform;
}

class FuzzPlatform : public PlatformWrapper {
 public:
  explicit FuzzPlatform(Platform& target) : PlatformWrapper(target) {}
  std::string ComputerName() override { return "PC01"; }
  int32_t HostAddress(const std::string&) override { return 0x0A00A8C0; }
  void CriticalMessage(const std::string&, const std::string&) override {}
};

class DiscardingSink : public ProgressSink {
 public:
  void Append(ListId, const std::string&) override {}
  int32_t Count(ListId) const override { return 0; }
  std::string Item(ListId, int32_t) const override { return std::string(); }
};

FuzzPlatform& Platform(const MemoryShareBackend& shares) {
  static FuzzPlatform* platform = new FuzzPlatform(MemoryPlatform(shares));
  return *platform;
}

DiscardingSink& Sink() {
  static DiscardingSink* sink = new DiscardingSink();
  return *sink;
}

void ClearDirectory(const std::filesystem::path& dir) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace

FuzzShare& FuzzShare::Get() {
  static FuzzShare share;
  return share;
}

FuzzShare::FuzzShare() {
  const char* tmp = ::getenv("TMPDIR");
  base_ = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
          ("brimvale-fuzz-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base_);
  temp_dir_ = base_ / "temp";
  std::filesystem::create_directories(temp_dir_);
  ::setenv("TEMP", temp_dir_.c_str(), 1);
  host_ = new hostbuilder::HostBuilder(shares_, "host1");
}

FuzzShare::~FuzzShare() {
  ResetProcess();
  delete host_;
  std::error_code ignored;
  std::filesystem::remove_all(base_, ignored);
}

void FuzzShare::Begin(bool clear) {
  ResetProcess();
  if (clear) {
    shares_.Clear();
    ClearDirectory(temp_dir_);
    delete host_;
    host_ = new hostbuilder::HostBuilder(shares_, "host1");
  }
  Process().platform = &Platform(shares_);
  Process().sink = &Sink();
  Process().system = std::make_shared<cSystem>();
  Process().system->mUNCDrive = "host1";
  Process().system->mDirectory = "D1";
}

void FuzzShare::End() { ResetProcess(); }

}  // namespace brimvale::fuzz
