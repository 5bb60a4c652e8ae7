#include "fuzz_share.h"

#include <memory>

#include "platform/platform_wrapper.h"
#include "platform/progress_sink.h"
#include "platform/share_routing_platform.h"
#include "state/c_system.h"
#include "state/default_platform.h"
#include "state/process_state.h"

namespace brimvale::fuzz {

namespace {

// The platform of this build with its share paths sent to the shares in memory.
Platform& MemoryPlatform(MemoryShareBackend& shares) {
  static ShareRoutingPlatform* platform = new ShareRoutingPlatform(DefaultPlatform(), shares);
  return *platform;
}

class FuzzPlatform : public PlatformWrapper {
 public:
  explicit FuzzPlatform(Platform& target) : PlatformWrapper(target) {}
  std::string ComputerName() override { return "PC01"; }
  int32_t HostAddress(const std::string&) override { return 0x0A00A8C0; }
  void CriticalMessage(const std::string&, const std::string&) override {}
  std::string TempPath() override { return kTempDir; }
};

class DiscardingSink : public ProgressSink {
 public:
  void Append(ListId, const std::string&) override {}
  int32_t Count(ListId) const override { return 0; }
  std::string Item(ListId, int32_t) const override { return std::string(); }
};

FuzzPlatform& Platform(MemoryShareBackend& shares) {
  static FuzzPlatform* platform = new FuzzPlatform(MemoryPlatform(shares));
  return *platform;
}

DiscardingSink& Sink() {
  static DiscardingSink* sink = new DiscardingSink();
  return *sink;
}

}  // namespace

FuzzShare& FuzzShare::Get() {
  // Never destroyed: the process state still holds the platform when the fuzzer exits.
  static FuzzShare* share = new FuzzShare();
  return *share;
}

FuzzShare::FuzzShare() : host_(shares_, "host1") { shares_.MakeDirectory(kTempDir); }

void FuzzShare::WriteTemp(const std::string& name, const std::string& bytes) {
  shares_.WriteFile(kTempDir + name, bytes);
}

void FuzzShare::Begin(const Build& build) {
  // First, so that no file the last input opened still holds its bytes.
  ResetProcess();
  if (!built_) {
    if (build) build(host_);
    built_ = shares_.Save();
  } else {
    shares_.Restore(*built_);
  }
  Process().platform = &Platform(shares_);
  Process().sink = &Sink();
  Process().system = std::make_shared<cSystem>();
  Process().system->mUNCDrive = "host1";
  Process().system->mDirectory = "D1";
}

void FuzzShare::End() { ResetProcess(); }

}  // namespace brimvale::fuzz
