// A thousand Start runs in one process leave the open descriptors and the resident memory where
// they were after the first runs: nothing the run opens or allocates outlives it.

#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/run_sequence.h"
#include "state/process_state.h"
#include "support/app_fixture.h"

namespace brimvale {
namespace {

using testing::AppTest;

int OpenDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
  ::closedir(dir);
  return count - 1;  // the listing's own descriptor
}

// Resident memory in kB (VmRSS of /proc/self/status).
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

class RepeatedStartTest : public AppTest {};

TEST_F(RepeatedStartTest, AThousandStartsStayFlat) {
  WriteHost({{1, 12, "A", "ACME TOOLS"}, {0, 13, "B", "DELETED"}, {1, 14, "C", "CORE"}});
  RunSequence run;
  // Each run gets a fresh sink, as one window run's lists would be all a user keeps.
  auto start = [&] {
    MemorySink sink;
    Process().sink = &sink;
    run.Start();
    Process().sink = &sink_;
    ASSERT_TRUE(run.completed());
  };
  for (int i = 0; i < 50; ++i) start();
  const int descriptors = OpenDescriptors();
  const long resident = ResidentKb();
  for (int i = 50; i < 1000; ++i) start();

  EXPECT_EQ(OpenDescriptors(), descriptors);
  // Allocator caches wander a little; a leak of even 1 kB a run would show as 950 kB.
  // The address sanitizer's quarantine keeps freed memory resident by design; its own leak
  // check covers that build.
  if (!kAddressSanitizer) {
    EXPECT_LE(ResidentKb() - resident, 512) << "resident memory grew from " << resident << " kB";
  }
}

}  // namespace
}  // namespace brimvale
