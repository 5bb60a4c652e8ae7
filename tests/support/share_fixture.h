#ifndef BRIMVALE_TESTS_SUPPORT_SHARE_FIXTURE_H_
#define BRIMVALE_TESTS_SUPPORT_SHARE_FIXTURE_H_

// A test fixture with a private share root and temporary directory, a host builder for server
// "host1", a memory sink for the window's lists, and a platform whose computer name, address and
// message boxes the test controls. The process state is reset before and after each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostbuilder/host_builder.h"
#include "platform/error.h"
#include "platform/platform_wrapper.h"
#include "platform/process_environment.h"
#include "platform/progress_sink.h"
#include "platform/share_routing_platform.h"
#include "platform/testing/memory_share_backend.h"
#include "state/c_system.h"
#include "state/default_platform.h"
#include "state/process_state.h"
#include "support/errors.h"
#include "support/posix_env.h"

namespace brimvale::testing {

class TestPlatform : public PlatformWrapper {
 public:
  explicit TestPlatform(Platform& target = DefaultPlatform()) : PlatformWrapper(target) {}

  std::string computer_name = "PC01";
  int32_t address = 0x0A00A8C0;                               // 192.168.0.10
  std::vector<std::pair<std::string, std::string>> messages;  // (text, title)

  std::string ComputerName() override { return computer_name; }
  int32_t HostAddress(const std::string&) override { return address; }
  void CriticalMessage(const std::string& text, const std::string& title) override {
    messages.emplace_back(text, title);
  }
};

// Where a fixture's shares are: in memory for tests that do not exist to test the disk (they
// build and inspect the host through shares_), on disk below share_root_ for those that do.
enum class Shares { kOnDisk, kInMemory };

class ShareTest : public ::testing::Test {
 protected:
  explicit ShareTest(Shares where = Shares::kOnDisk)
      : where_(where), platform_(where == Shares::kInMemory ? routing_ : DefaultPlatform()) {}

  void SetUp() override {
    ResetProcess();
    saved_temp_.clear();
    for (const std::string& name : TemporaryDirectoryVariables()) {
      const char* saved = ::getenv(name.c_str());
      saved_temp_.emplace_back(name, saved ? std::optional<std::string>(saved) : std::nullopt);
    }
    // Not temp_directory_path(): it reads TMPDIR, which tests may point elsewhere.
    base_ = std::filesystem::path(BaseTemp()) /
            ("brimvale-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(base_);
    share_root_ = base_ / "shares";
    temp_dir_ = base_ / "temp";
    std::filesystem::create_directories(share_root_);
    std::filesystem::create_directories(temp_dir_);
    ::setenv("BRIMVALE_SHARE_ROOT", share_root_.string().c_str(), 1);
    for (const std::string& name : TemporaryDirectoryVariables()) {
      ::setenv(name.c_str(), temp_dir_.string().c_str(), 1);
    }
    host_ = where_ == Shares::kInMemory
                ? std::make_unique<hostbuilder::HostBuilder>(shares_, "host1")
                : std::make_unique<hostbuilder::HostBuilder>(share_root_, "host1");
    Process().platform = &platform_;
    Process().sink = &sink_;
  }

  void TearDown() override {
    ResetProcess();
    for (const auto& [name, saved] : saved_temp_) {
      if (saved) {
        ::setenv(name.c_str(), saved->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    ::unsetenv("BRIMVALE_SHARE_ROOT");
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  // A cSystem for server host1 and data directory D1, as the configuration step leaves it.
  cSystem& UseSystem(const std::string& server = "host1", const std::string& directory = "D1") {
    Process().system = std::make_shared<cSystem>();
    Process().system->mUNCDrive = server;
    Process().system->mDirectory = directory;
    return *Process().system;
  }

  const std::vector<std::string>& Lines(ListId list) const { return sink_.Lines(list); }

  static int ErrorNumber(const std::function<void()>& call) { return RaisedNumber(call); }

  hostbuilder::HostBuilder& host() { return *host_; }

  static std::string BaseTemp() {
#ifdef _WIN32
    // The system's temporary folder as the process found it, before any test moved TEMP and TMP.
    static const std::string base = std::filesystem::temp_directory_path().string();
    return base;
#else
    const char* dir = ::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
#endif
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_temp_;

  std::filesystem::path base_;
  std::filesystem::path share_root_;
  std::filesystem::path temp_dir_;
  std::unique_ptr<hostbuilder::HostBuilder> host_;
  Shares where_;
  MemoryShareBackend shares_;
  ShareRoutingPlatform routing_{DefaultPlatform(), shares_};
  TestPlatform platform_;
  MemorySink sink_;
  static inline int counter_ = 0;
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_SUPPORT_SHARE_FIXTURE_H_
