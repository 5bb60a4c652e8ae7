#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/file_line_reader.h"
#include "platform/ini_reader.h"
#include "platform/share_routing_platform.h"
#include "platform/testing/memory_share_backend.h"
#include "state/default_platform.h"
#include "support/errors.h"

namespace brimvale {
namespace {

const std::string kTooLong =
    "Path/File access error: a text file is longer than 1048576 bytes, the most a text file may "
    "hold";
const std::string kLineTooLong =
    "Path/File access error: a text file has a line longer than 131072 bytes, the longest a text "
    "line may be";

// A file held in a string whose open reports the length it is told to (a host that claims far
// more than it holds), remembering the largest read asked of it.
class StringFile : public RandomAccessFile {
 public:
  StringFile(std::string bytes, std::optional<uint64_t> claimed, size_t& largest_read)
      : bytes_(std::move(bytes)), claimed_(claimed), largest_read_(largest_read) {}

  size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
    largest_read_ = std::max(largest_read_, n);
    if (offset >= bytes_.size()) return 0;
    const size_t count = std::min<uint64_t>(n, bytes_.size() - offset);
    std::memcpy(buf, bytes_.data() + offset, count);
    return count;
  }
  void WriteAt(uint64_t, const char*, size_t) override { Raise(kErrPermissionDenied); }
  uint64_t Size() override { return bytes_.size(); }
  std::optional<OpenStatus> StatusAtOpen() override {
    if (!claimed_) return std::nullopt;
    return OpenStatus{FileAttributes{}, *claimed_};
  }

 private:
  std::string bytes_;
  std::optional<uint64_t> claimed_;
  size_t& largest_read_;
};

// Lines of 99 characters and their LF up to length bytes.
std::string ShortLines(size_t length) {
  std::string text;
  while (text.size() < length) text += std::string(99, 'x') + '\n';
  text.resize(length);
  return text;
}

// Every line and all of the text both ways a text is read, or the description of what either
// raised; each way must read the same.
std::string ReadBothWays(const std::string& bytes, std::optional<uint64_t> claimed,
                         size_t& largest_read) {
  std::string outcome[2];
  for (const bool whole : {false, true}) {
    std::unique_ptr<TextReader> reader =
        MakeFileLineReader(std::make_unique<StringFile>(bytes, claimed, largest_read));
    std::string text;
    try {
      if (whole) {
        reader->ReadRest(text);
      } else {
        while (!reader->AtEndOfStream()) text += reader->ReadLine() + '\n';
      }
      outcome[whole] = text == bytes || text == bytes + '\n' ? "read" : "read wrongly";
    } catch (const BBError& e) {
      outcome[whole] = std::to_string(e.number()) + " " + e.source() + ": " + e.description();
    }
  }
  EXPECT_EQ(outcome[0], outcome[1]) << "line by line, then whole";
  return outcome[0];
}

// A text never takes more memory than its bytes: the length the open reports only caps each
// read, and a text past either limit raises when the reading gets there.
TEST(TextLimits, ATextIsReadUpToItsLimits) {
  const std::string read = "read";
  const std::string too_long = "75 Read: " + kTooLong;
  const std::string line_too_long = "75 Read: " + kLineTooLong;
  const std::string line(kMaxTextLineBytes, 'y');
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<uint64_t> claimed;
    const std::string& outcome;
  };
  const Case cases[] = {
      {"a few lines", "PC01 12,4\nPC02 13\n", std::nullopt, read},
      {"a few lines claiming 256 MiB", "PC01 12,4\nPC02 13\n", uint64_t{256} << 20, read},
      {"the limit's worth", ShortLines(kMaxTextFileBytes), std::nullopt, read},
      {"a byte past the limit", ShortLines(kMaxTextFileBytes + 1), std::nullopt, too_long},
      {"past the limit claiming its length", ShortLines(kMaxTextFileBytes + 1),
       kMaxTextFileBytes + 1, too_long},
      {"the longest line", "a\n" + line + "\nb\n", std::nullopt, read},
      {"a line a byte longer", "a\n" + line + "y\nb\n", std::nullopt, line_too_long},
      {"a long line at the end", "a\n" + line + "yy", std::nullopt, line_too_long},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t largest_read = 0;
    EXPECT_EQ(ReadBothWays(c.bytes, c.claimed, largest_read), c.outcome);
    EXPECT_LE(largest_read, size_t{64} << 10);
  }
}

// The ini reader knows the file's name: a configuration past a limit is refused naming it, not
// read in part as a failing read is.
TEST(TextLimits, AnIniFilePastALimitRaisesNamingIt) {
  MemoryShareBackend shares;
  ShareRoutingPlatform platform(DefaultPlatform(), shares);
  const std::string file = "\\\\host1\\CATCON\\qVXCatalog.ini";
  const std::string ini = "[eK-Morva]\r\nServer=srv1\r\n";
  shares.WriteFile(file, ini + ShortLines(kMaxTextFileBytes - ini.size()));
  EXPECT_EQ(ReadIniValue(platform, file, "eK-Morva", "Server"), "srv1");

  const std::string named = "Path/File access error: " + file;
  struct Case {
    std::string bytes;
    std::string description;
  };
  const Case cases[] = {
      {ini + ShortLines(kMaxTextFileBytes), named + kTooLong.substr(kTooLong.find(" is "))},
      {ini + ";" + std::string(kMaxTextLineBytes, ';') + "\r\n",
       named + kLineTooLong.substr(kLineTooLong.find(" has "))},
  };
  for (const Case& c : cases) {
    shares.WriteFile(file, c.bytes);
    const BBError error =
        testing::ErrorOf([&] { ReadIniValue(platform, file, "eK-Morva", "Server"); });
    EXPECT_EQ(error.number(), kErrPathFileAccess);
    EXPECT_EQ(error.source(), "Read");
    EXPECT_EQ(error.description(), c.description);
  }
}

}  // namespace
}  // namespace brimvale
