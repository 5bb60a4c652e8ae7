/*
 * Checks that the in-memory share backend behaves like the POSIX local mapping of shares on disk,
 * by running one Script of calls against both backends and comparing the two traces line for line.
 * Script first has a HostBuilder lay out files, then calls Stat, List, VolumeName, Open,
 * ReadAt/WriteAt, OpenText and CopyFromLocal in a fixed order, turning each outcome into a string.
 * Later steps depend on earlier ones, as when a read sees an earlier write through another handle.
 * The remaining tests cover memory-only behaviour: copied backends sharing one tree, open files
 * outliving removal and rewrites, Save/Restore, routing through ShareRoutingPlatform, read-only
 * refusal, a far write failing as a full disk, and fixture calls refusing paths that are not share
 * paths.
 */
#include "platform/testing/memory_share_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostbuilder/host_builder.h"
#include "platform/error.h"
#include "platform/posix/local_share_backend.h"
#include "platform/share_routing_platform.h"
#include "state/default_platform.h"
#include "support/errors.h"

namespace brimvale::testing {
namespace {

namespace fs = std::filesystem;

// The share every Script step works in; appending a relative part such as "\\D1\\FILE" gives a
// full UNC path, and appending "" gives the share root itself.
const std::string kShare = "\\\\host1\\KELDLNK";

// Runs one host through a script of backend calls and writes down every outcome (bytes, names,
// attributes, error numbers), so that two backends can be compared line by line.
class Script {
 public:
  // The local directory is used only as a place for the source files that the copy steps read;
  // both backends are given the same directory.
  Script(ShareBackend& backend, const fs::path& local_dir) : backend_(backend), dir_(local_dir) {}

  // Steps run in one fixed order, and later steps rely on earlier ones. D1\FILE starts as
  // "0123456789" (10 bytes), so reads of 4 at 0, 4, 8, 10 and 100 give "0123", "4567", "89", ""
  // and "". WriteAt(12, "AB") grows the file to 14 bytes with zeros at 10 and 11. A second handle
  // then reads 8 at 8 and gets "89//AB". Its write of "z" at 0 shows through the first handle as
  // "z1".
  std::vector<std::string> Run(hostbuilder::HostBuilder& host) {
    host.WriteFile("KELDLNK", "D1\\FILE", "0123456789");
    host.WriteFile("KELDLNK", "D1\\SUB\\INNER", "x");
    host.WriteFile("KELDLNK", ".hidden", "h");
    host.WriteFile("KELDLNK", "ttymap", "PC01 12,4\r\nPC02 13\n\nlast line");
    host.MakeCatalogShare();

    // Covers a file, a directory, a hidden name, a missing name, the share root, a path through
    // "..", and a path that continues below a file.
    for (const char* rel : {"\\D1\\FILE", "\\D1\\SUB", "\\.hidden", "\\NONE", "",
                            "\\D1\\..\\D1\\FILE", "\\D1\\FILE\\below"}) {
      Stat(kShare + rel);
    }
    // A bare server and a share that does not exist, so Stat is checked above the share level as
    // well.
    Stat("\\\\host1");
    Stat("\\\\host1\\NOSHARE");
    for (const char* rel : {"", "\\D1", "\\D1\\FILE", "\\NONE"}) List(kShare + rel);
    for (const std::string& root :
         {kShare + "\\", std::string("\\\\host1\\CATCON\\"), kShare + "\\D1\\",
          std::string("\\\\host1\\NOSHARE\\"), std::string("\\\\other\\KELDLNK\\")}) {
      Note("volume " + root, backend_.VolumeName(root).value_or("<none>"));
    }

    // Reads: inside, across the end (short), past the end.
    auto file = backend_.Open(kShare + "\\D1\\FILE", OpenMode::kExisting);
    for (uint64_t offset : {0, 4, 8, 10, 100}) Read(*file, offset, 4);
    // Writes: past the end with a gap (zeros), then seen by a second open of the same file.
    file->WriteAt(12, "AB", 2);
    // Expected to be 14 here: the write of "AB" at 12 ends 4 bytes past the old end of 10.
    Note("size", std::to_string(file->Size()));
    auto second = backend_.Open(kShare + "\\D1\\FILE", OpenMode::kReadWrite);
    Read(*second, 8, 8);
    second->WriteAt(0, "z", 1);
    Read(*file, 0, 2);

    // Opens by mode: created where the directory exists, refused elsewhere.
    Open(kShare + "\\D1\\NEW", OpenMode::kExisting);
    Open(kShare + "\\D1\\NEW", OpenMode::kReadWrite);
    Stat(kShare + "\\D1\\NEW");
    Open(kShare + "\\NODIR\\NEW", OpenMode::kReadWrite);
    Open(kShare + "\\D1\\SUB", OpenMode::kReadWrite);
    Open(kShare + "\\D1\\NONE", OpenMode::kReadOnly);
    Open(kShare + "\\NODIR\\NONE", OpenMode::kReadOnly);
    {
      auto reading = backend_.Open(kShare + "\\D1\\FILE", OpenMode::kReadOnly);
      Read(*reading, 0, 3);
      Note("write on a file opened for reading",
           "error " + std::to_string(RaisedNumber([&] { reading->WriteAt(0, "w", 1); })));
    }
    // A ".." inside a share path and a path with an empty server name must fail the same way on
    // both backends.
    Open(kShare + "\\D1\\..\\x", OpenMode::kReadWrite);
    Open("\\\\\\KELDLNK\\x", OpenMode::kReadWrite);
    {
      auto out = backend_.Open(kShare + "\\D1\\FILE", OpenMode::kOutput);
      // The open in output mode is recorded by the size it reports, so both backends must agree on
      // whether that mode empties the file.
      Note("output size", std::to_string(out->Size()));
    }

    // Text: CR LF and LF endings, an empty line, a last line without an end.
    if (auto text = backend_.OpenText(kShare + "\\ttymap")) {
      while (!text->AtEndOfStream()) Note("line", text->ReadLine());
    }
    // A missing file, a directory and a path climbing with ".." are all expected to give no text
    // reader.
    for (const char* rel : {"\\NONE", "\\D1", "\\..\\x"}) {
      Note(std::string("text ") + rel, backend_.OpenText(kShare + rel) ? "opened" : "<none>");
    }

    // Copies from the local disk: new, replacing, into a missing directory, from a missing file.
    const fs::path local = dir_ / "copy-source";
    // The temporary ofstream writes "copied" and closes at the end of the statement, before the
    // copy runs.
    std::ofstream(local, std::ios::binary) << "copied";
    Copy(local, "\\\\host1\\CATCON\\LOG");
    std::ofstream(local, std::ios::binary | std::ios::trunc) << "again";
    Copy(local, "\\\\host1\\CATCON\\LOG");
    if (auto copied = backend_.Open("\\\\host1\\CATCON\\LOG", OpenMode::kExisting)) {
      Read(*copied, 0, 16);
    }
    // Copies into a missing directory and from a missing local file; the Stat that follows records
    // whether the failed copy left a file behind.
    Copy(local, "\\\\host1\\CATCON\\NODIR\\LOG");
    Copy(dir_ / "no-such-file", "\\\\host1\\CATCON\\LOG2");
    Stat("\\\\host1\\CATCON\\LOG2");
    return trace_;
  }

 private:
  void Note(const std::string& what, const std::string& outcome) {
    trace_.push_back(what + ": " + outcome);
  }

  void Stat(const std::string& unc) {
    auto attributes = backend_.Stat(unc);
    if (!attributes) return Note("stat " + unc, "<none>");
    Note("stat " + unc, std::string(attributes->directory ? "dir" : "file") +
                            (attributes->hidden ? " hidden" : "") +
                            (attributes->read_only ? " read-only" : ""));
  }

  void List(const std::string& unc) {
    std::vector<std::string> names = backend_.List(unc);
    // Sorting makes traces from the two backends comparable; an empty listing records nothing
    // after the colon.
    std::sort(names.begin(), names.end());  // listing order is the file system's
    std::string joined;
    for (const auto& name : names) joined += name + ";";
    Note("list " + unc, joined);
  }

  void Read(RandomAccessFile& file, uint64_t offset, size_t n) {
    // Pre-filling with '?' and then cutting to the count returned keeps bytes that were never read
    // out of the trace.
    std::string buffer(n, '?');
    size_t got = file.ReadAt(offset, n, buffer.data());
    buffer.resize(got);
    for (char& c : buffer) {
      // Zero bytes become '/' (one below '0' in ASCII), so a gap written past the end shows up as
      // "//".
      if (c == '\0') c = '0' - 1;  // a visible stand-in for zero bytes
    }
    Note("read " + std::to_string(n) + " at " + std::to_string(offset), buffer);
  }

  void Open(const std::string& unc, OpenMode mode) {
    // The returned handle is dropped inside the lambda; only the number RaisedNumber gives for the
    // call is kept.
    int32_t number = RaisedNumber([&] { backend_.Open(unc, mode); });
    Note("open " + unc + " mode " + std::to_string(static_cast<int>(mode)),
         "error " + std::to_string(number));
  }

  void Copy(const fs::path& local, const std::string& unc) {
    int32_t number = RaisedNumber([&] { backend_.CopyFromLocal(local.string(), unc); });
    Note("copy to " + unc, "error " + std::to_string(number));
  }

  ShareBackend& backend_;
  fs::path dir_;
  std::vector<std::string> trace_;
};

class MemoryShareBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern has to be a writable array
    // rather than a string literal.
    char pattern[] = "/tmp/brimvale_memshare_XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  // Removes the whole tree, including the local shares and copy sources written by the scripts.
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(MemoryShareBackendTest, BehavesAsTheLocalMappingOfTheSameHost) {
  LocalShareBackend local;
  // The local backend maps \\host1\... below dir_/shares, the same folder the disk HostBuilder
  // writes into.
  local.SetRoot((dir_ / "shares").string());
  hostbuilder::HostBuilder disk_host(dir_ / "shares", "host1");
  std::vector<std::string> on_disk = Script(local, dir_).Run(disk_host);

  MemoryShareBackend memory;
  hostbuilder::HostBuilder memory_host(memory, "host1");
  // The same dir_ is reused, so the memory run rewrites the copy-source file that the disk run
  // left there.
  std::vector<std::string> in_memory = Script(memory, dir_).Run(memory_host);

  // Comparing sizes first keeps the index loop inside both vectors; each mismatch names its step
  // number.
  ASSERT_EQ(on_disk.size(), in_memory.size());
  for (size_t i = 0; i < on_disk.size(); ++i) EXPECT_EQ(in_memory[i], on_disk[i]) << "step " << i;
  // The script does reach the interesting outcomes (not two empty traces that agree).
  EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), "read 4 at 8: 89"), on_disk.end());
  EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), "line: last line"), on_disk.end());
}

TEST_F(MemoryShareBackendTest, HandlesShareOneTreeAndOpenFilesOutliveRemoval) {
  MemoryShareBackend builder_side;
  // A copy of the backend shares its tree with the original, so a change through either one is
  // seen through the other.
  MemoryShareBackend platform_side = builder_side;
  builder_side.WriteFile(kShare + "\\D1\\FILE", "abc");
  auto file = platform_side.Open(kShare + "\\D1\\FILE", OpenMode::kExisting);
  // Removing D1 takes its file with it; the handle opened before the removal still reads the old
  // three bytes.
  EXPECT_TRUE(builder_side.Remove(kShare + "\\D1"));
  EXPECT_FALSE(platform_side.Stat(kShare + "\\D1\\FILE"));
  char buffer[3];
  EXPECT_EQ(file->ReadAt(0, 3, buffer), 3u);  // as an unlinked file on POSIX
  // After the removal only the share root is left, and a second Remove of the same path reports
  // failure.
  EXPECT_EQ(builder_side.Paths(), std::vector<std::string>{kShare});
  EXPECT_FALSE(builder_side.Remove(kShare + "\\D1"));
}

TEST_F(MemoryShareBackendTest, RewritingAFileReachesTheFilesOpenOnIt) {
  MemoryShareBackend memory;
  memory.WriteFile(kShare + "\\FILE", "abc");
  auto file = memory.Open(kShare + "\\FILE", OpenMode::kExisting);
  // WriteFile replaces the content that existing handles see, so a read of 3 now gets only the 2
  // new bytes.
  memory.WriteFile(kShare + "\\FILE", "xy");  // as a host builder rewrites a file on disk
  char buffer[3] = {};
  EXPECT_EQ(file->ReadAt(0, 3, buffer), 2u);
  EXPECT_EQ(std::string(buffer, 2), "xy");
}

// Restore undoes every kind of change since Save: rewritten, grown, added, removed, a file made
// a folder, a flag; an unchanged file is left as it was and a file open on a changed one sees the
// saved bytes.
TEST_F(MemoryShareBackendTest, RestorePutsBackTheSavedTree) {
  MemoryShareBackend memory;
  memory.WriteFile(kShare + "\\D1\\KEPT", "kept");
  memory.WriteFile(kShare + "\\D1\\CHANGED", "before");
  memory.WriteFile(kShare + "\\D1\\GONE", "gone");
  memory.WriteFile(kShare + "\\D1\\LOCKED", "locked");
  memory.SetReadOnly(kShare + "\\D1\\LOCKED", true);
  memory.MakeDirectory(kShare + "\\EMPTY");
  const std::vector<std::string> saved_paths = memory.Paths();
  // The snapshot is taken after the read-only flag and the empty directory exist, so both must
  // come back on Restore.
  const MemoryShareBackend::Snapshot snapshot = memory.Save();

  auto kept = memory.Open(kShare + "\\D1\\KEPT", OpenMode::kReadOnly);
  auto changed = memory.Open(kShare + "\\D1\\CHANGED", OpenMode::kReadWrite);
  // Writing 16 bytes over the 6-byte "before" grows the file; Restore must shrink it back.
  changed->WriteAt(0, "after and longer", 16);
  memory.Remove(kShare + "\\D1\\GONE");
  memory.SetReadOnly(kShare + "\\D1\\LOCKED", false);
  memory.Remove(kShare + "\\EMPTY");
  // EMPTY goes from a directory to a file between Save and Restore.
  memory.WriteFile(kShare + "\\EMPTY", "now a file");
  memory.WriteFile(kShare + "\\NEW\\FILE", "new");

  memory.Restore(snapshot);
  EXPECT_EQ(memory.Paths(), saved_paths);
  EXPECT_EQ(memory.ReadFile(kShare + "\\D1\\KEPT"), "kept");
  EXPECT_EQ(memory.ReadFile(kShare + "\\D1\\CHANGED"), "before");
  EXPECT_EQ(memory.ReadFile(kShare + "\\D1\\GONE"), "gone");
  EXPECT_TRUE(memory.Stat(kShare + "\\D1\\LOCKED")->read_only);
  EXPECT_TRUE(memory.Stat(kShare + "\\EMPTY")->directory);
  char buffer[16] = {};
  // The handle opened before Restore reads the saved 6 bytes, not the 16 written through it.
  EXPECT_EQ(changed->ReadAt(0, sizeof buffer, buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "before");
  EXPECT_EQ(kept->ReadAt(0, sizeof buffer, buffer), 4u);

  // The snapshot keeps its own bytes: what the restored tree is given later does not reach it.
  changed->WriteAt(0, "X", 1);
  // The second Restore gives "before" again even after the write of "X", showing the restored tree
  // does not share bytes with the snapshot.
  memory.Restore(snapshot);
  EXPECT_EQ(memory.ReadFile(kShare + "\\D1\\CHANGED"), "before");
}

// Share paths reach the backend, everything else the platform underneath; copies cross between
// the two either way.
TEST_F(MemoryShareBackendTest, RoutingPlatformSendsSharePathsToTheBackend) {
  MemoryShareBackend memory;
  // Share paths go to the memory backend; anything else, such as the local copy file, goes to
  // DefaultPlatform.
  ShareRoutingPlatform platform(DefaultPlatform(), memory);
  memory.WriteFile(kShare + "\\D1\\FILE", "shared");
  EXPECT_EQ(platform.ListDirectory(kShare + "\\D1"), std::vector<std::string>{"FILE"});
  EXPECT_EQ(platform.VolumeName(kShare + "\\"), "KELDLNK");
  const std::string local = (dir_ / "copy").string();
  // Copies go share to share, share to local disk, then local disk to share.
  platform.CopyFile(kShare + "\\D1\\FILE", kShare + "\\D1\\SECOND");
  platform.CopyFile(kShare + "\\D1\\SECOND", local);
  std::ifstream copied(local, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "shared");
  std::ofstream(local, std::ios::binary) << "local";
  platform.CopyFile(local, kShare + "\\D1\\THIRD");
  EXPECT_EQ(memory.ReadFile(kShare + "\\D1\\SECOND"), "shared");
  EXPECT_EQ(memory.ReadFile(kShare + "\\D1\\THIRD"), "local");
  EXPECT_TRUE(platform.Stat(local).has_value());
  EXPECT_FALSE(platform.Stat(kShare + "\\D1\\NONE").has_value());
  memory.WriteFile(kShare + "\\CATALOG.INI", "[Section]\r\nKey=in memory\r\n");
  // The ini reader goes through the routing platform too, so a configuration held only in memory
  // is readable.
  EXPECT_EQ(platform.ReadIniString(kShare + "\\CATALOG.INI", "Section", "Key"), "in memory");
}

TEST_F(MemoryShareBackendTest, ReadOnlyFilesRefuseWritingOpensAndCopies) {
  MemoryShareBackend memory;
  memory.WriteFile("\\\\host1\\CATCON\\LOG", "old");
  memory.SetReadOnly("\\\\host1\\CATCON\\LOG", true);
  EXPECT_TRUE(memory.Stat("\\\\host1\\CATCON\\LOG")->read_only);
  // Only the writing open and the copy over the file are refused; the content stays "old" and a
  // text open still succeeds.
  EXPECT_EQ(RaisedNumber([&] { memory.Open("\\\\host1\\CATCON\\LOG", OpenMode::kReadWrite); }),
            kErrPermissionDenied);
  std::ofstream(dir_ / "new", std::ios::binary) << "new";
  EXPECT_EQ(RaisedNumber(
                [&] { memory.CopyFromLocal((dir_ / "new").string(), "\\\\host1\\CATCON\\LOG"); }),
            kErrPermissionDenied);
  EXPECT_EQ(memory.ReadFile("\\\\host1\\CATCON\\LOG"), "old");
  ASSERT_NE(memory.OpenText("\\\\host1\\CATCON\\LOG"), nullptr);  // reading still works
}

TEST_F(MemoryShareBackendTest, AWriteFarBeyondTheDataFailsAsAFullDisk) {
  MemoryShareBackend memory;
  memory.WriteFile(kShare + "\\BIG", "");
  auto file = memory.Open(kShare + "\\BIG", OpenMode::kExisting);
  // 1 << 40 is an offset of 1 TiB; the write is refused as a full disk and the file keeps its size
  // of 0.
  EXPECT_EQ(RaisedNumber([&] { file->WriteAt(uint64_t{1} << 40, "x", 1); }), kErrDiskFull);
  EXPECT_EQ(file->Size(), 0u);
}

TEST_F(MemoryShareBackendTest, FixtureCallsRefuseWhatIsNotASharePath) {
  MemoryShareBackend memory;
  // A ".." part, a drive path and a SetReadOnly on a path that does not exist are each refused
  // with std::invalid_argument rather than a platform error.
  EXPECT_THROW(memory.WriteFile("\\\\host1\\KELDLNK\\..\\x", ""), std::invalid_argument);
  EXPECT_THROW(memory.MakeDirectory("C:\\x"), std::invalid_argument);
  EXPECT_THROW(memory.SetReadOnly(kShare + "\\none", true), std::invalid_argument);
}

}  // namespace
}  // namespace brimvale::testing
