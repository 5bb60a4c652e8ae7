#ifndef BRIMVALE_TESTS_SUPPORT_SHARE_FIXTURE_H_
#define BRIMVALE_TESTS_SUPPORT_SHARE_FIXTURE_H_

// A test fixture with a private share root and temporary directory, a host builder for server
// "host1", a memory sink for the window's lists, and a platform whose computer name, address and
// message boxes the test controls. The process state is reset before and after each test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "env/c_system.h"
#include "env/process_state.h"
#include "hostbuilder/host_builder.h"
#include "platform/error.h"
#include "platform/linux_platform.h"
#include "platform/platform_wrapper.h"
#include "platform/progress_sink.h"
#include "support/errors.h"

namespace brimvale::testing {

class TestPlatform : public PlatformWrapper {
 public:
  TestPlatform() : PlatformWrapper(DefaultPlatform()) {}

  std::string computer_name = "PC01";
  int32_t address = 0x0A00A8C0;  // 192.168.0.10
  std::vector<std::pair<std::string, std::string>> messages;  // (text, title)

  std::string ComputerName() override { return computer_name; }
  int32_t HostAddress(const std::string&) override { return address; }
  void CriticalMessage(const std::string& text, const std::string& title) override {
    messages.emplace_back(text, title);
  }
};

class ShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcess();
    const char* saved_temp = ::getenv("TEMP");
    saved_temp_ = saved_temp ? std::optional<std::string>(saved_temp) : std::nullopt;
    // Not temp_directory_path(): it reads TMPDIR, which tests may point elsewhere.
    base_ = std::filesystem::path(BaseTemp()) /
            ("brimvale-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(base_);
    share_root_ = base_ / "shares";
    temp_dir_ = base_ / "temp";
    std::filesystem::create_directories(share_root_);
    std::filesystem::create_directories(temp_dir_);
    ::setenv("BRIMVALE_SHARE_ROOT", share_root_.c_str(), 1);
    ::setenv("TEMP", temp_dir_.c_str(), 1);
    host_ = std::make_unique<hostbuilder::HostBuilder>(share_root_, "host1");
    Process().platform = &platform_;
    Process().sink = &sink_;
  }

  void TearDown() override {
    ResetProcess();
    if (saved_temp_) {
      ::setenv("TEMP", saved_temp_->c_str(), 1);
    } else {
      ::unsetenv("TEMP");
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
    const char* dir = ::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
  }

  std::optional<std::string> saved_temp_;

  std::filesystem::path base_;
  std::filesystem::path share_root_;
  std::filesystem::path temp_dir_;
  std::unique_ptr<hostbuilder::HostBuilder> host_;
  TestPlatform platform_;
  MemorySink sink_;
  static inline int counter_ = 0;
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_SUPPORT_SHARE_FIXTURE_H_
