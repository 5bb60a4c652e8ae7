// The Win32 platform itself: files, sharing, attributes, share paths, text, environment and the
// computer's own values, on the system the tests run on (Windows, or Wine).

#include "platform/windows/windows_platform.h"

#include <gtest/gtest.h>
#include <windows.h>
#undef CopyFile  // the Platform member, not the Win32 macro

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/process_environment.h"
#include "support/errors.h"

namespace brimvale {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the system temporary folder, holding a share root with only
// host1\KELDLNK in it; the platform's share root points there.
class WindowsPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes apart, and the counter keeps tests within one
    // process apart.
    dir_ = fs::temp_directory_path() / ("brimvale-win-" + std::to_string(::GetCurrentProcessId()) +
                                        "-" + std::to_string(counter_++));
    // Clears anything left under the same name before the share folders are created.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "shares" / "host1" / "KELDLNK");
    root_ = (dir_ / "shares").string();
    platform_.SetShareRoot(root_);
  }
  // Read-only, hidden and system attributes are reset first, since a read-only file can block
  // removal; errors are ignored so TearDown never throws.
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_, ignored);
  }

  // A path in the platform's text form (the folder's own name is plain ASCII).
  std::string Local(const std::string& name) const { return dir_.string() + "\\" + name; }

  // The buffer is sized from Size() and then cut to the count ReadAt returns.
  static std::string ReadAll(RandomAccessFile& file) {
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    bytes.resize(file.ReadAt(0, bytes.size(), bytes.data()));
    return bytes;
  }

  // Gives the error number that testing::RaisedNumber reports for the call.
  static int Number(const std::function<void()>& call) { return testing::RaisedNumber(call); }

  fs::path dir_;
  std::string root_;
  WindowsPlatform platform_;
  // Shared by all tests of the process and increased by each SetUp.
  static inline int counter_ = 0;
};

TEST_F(WindowsPlatformTest, FilesOpenInEachModeAndMoveBytesAtOffsets) {
  const std::string path = Local("data.bin");
  EXPECT_EQ(Number([&] { platform_.Open(path, OpenMode::kExisting); }), kErrFileNotFound);
  {
    // Read-write mode creates the missing file empty, whereas kExisting just failed with file not
    // found.
    auto file = platform_.Open(path, OpenMode::kReadWrite);  // created empty
    EXPECT_EQ(file->Size(), 0u);
    // Writing at 4096 before anything at 0 extends the file; 4096 + 4 gives the size of 4100
    // checked below.
    file->WriteAt(4096, "tail", 4);
    file->WriteAt(0, "head", 4);
    EXPECT_EQ(file->Size(), 4100u);
    char buf[8] = {};
    // Of the 8 bytes asked at 4096, only the 4 up to the end come back; at 9000, past the end,
    // none do.
    EXPECT_EQ(file->ReadAt(4096, 8, buf), 4u) << "a short read only at the end";
    EXPECT_EQ(std::string(buf, 4), "tail");
    EXPECT_EQ(file->ReadAt(9000, 8, buf), 0u);
  }
  // The first handle is closed by the end of the block before the reopen.
  auto again = platform_.Open(path, OpenMode::kExisting);
  EXPECT_EQ(ReadAll(*again).substr(0, 4), "head");
  // Output mode empties the file even while the handle `again` is still open on it.
  auto emptied = platform_.Open(path, OpenMode::kOutput);
  EXPECT_EQ(emptied->Size(), 0u);
}

TEST_F(WindowsPlatformTest, FilesAreSharedForReadingAndWriting) {
  const std::string path = Local("shared.bin");
  auto first = platform_.Open(path, OpenMode::kReadWrite);
  auto second = platform_.Open(path, OpenMode::kExisting);
  first->WriteAt(512, "block", 5);
  char buf[5] = {};
  EXPECT_EQ(second->ReadAt(512, 5, buf), 5u);
  EXPECT_EQ(std::string(buf, 5), "block");
  second->WriteAt(0, "x", 1);
  // 512 + 5 = 517; the second handle's one-byte write at 0 does not change the size.
  EXPECT_EQ(first->Size(), 517u);
}

TEST_F(WindowsPlatformTest, ReadOnlyOpensMissingFoldersAndFolders) {
  const std::string path = Local("ro.bin");
  std::ofstream(path, std::ios::binary) << "fixed";
  ASSERT_TRUE(::SetFileAttributesW(fs::path(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(platform_.Stat(path)->read_only);
  // A file that grants only reading is refused in the writing modes, and read in the reading one.
  for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kExisting, OpenMode::kOutput}) {
    // Each of the three writing modes is refused with permission denied for a file marked
    // read-only.
    EXPECT_EQ(Number([&] { platform_.Open(path, mode); }), kErrPermissionDenied);
  }
  auto file = platform_.Open(path, OpenMode::kReadOnly);
  EXPECT_EQ(ReadAll(*file), "fixed");
  // A write through a read-only open raises with source "Write"; reaching the next line means it
  // did not raise.
  try {
    file->WriteAt(0, "y", 1);
    ADD_FAILURE() << "wrote through a reading-only open";
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrPermissionDenied);
    EXPECT_EQ(e.source(), "Write");
  }
  EXPECT_EQ(Number([&] { platform_.Open(Local("missing.bin"), OpenMode::kReadOnly); }),
            kErrFileNotFound);

  // A folder missing on the way is a path not found, locally and inside a share; a share that is
  // not there is no file, as a refused path is.
  EXPECT_EQ(Number([&] { platform_.Open(Local("nowhere\\log.txt"), OpenMode::kOutput); }),
            kErrPathNotFound);
  EXPECT_EQ(Number([&] { platform_.Open("\\\\host1\\KELDLNK\\D9\\FILE12", OpenMode::kReadWrite); }),
            76);
  EXPECT_EQ(Number([&] { platform_.Open("\\\\host1\\NOSHARE\\FILE12", OpenMode::kReadWrite); }),
            53);
  // CATCON was never created under the share root, so copying onto it reports file not found.
  EXPECT_EQ(Number([&] { platform_.CopyFile(path, "\\\\host1\\CATCON\\Brimvale.Log"); }),
            kErrFileNotFound);

  fs::create_directories(Local("folder"));
  // A folder opened as a file gives a path/file access error, and OpenText on it gives no reader.
  EXPECT_EQ(Number([&] { platform_.Open(Local("folder"), OpenMode::kReadWrite); }),
            kErrPathFileAccess);
  EXPECT_EQ(platform_.OpenText(Local("folder")), nullptr);
}

TEST_F(WindowsPlatformTest, AttributesListingsAndCopies) {
  std::ofstream(Local("plain.txt")) << "a";
  std::ofstream(Local("hidden.txt")) << "b";
  std::ofstream(Local("system.txt")) << "c";
  ::SetFileAttributesW((dir_ / "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  ::SetFileAttributesW((dir_ / "system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
  EXPECT_FALSE(platform_.Stat(Local("plain.txt"))->hidden);
  EXPECT_TRUE(platform_.Stat(Local("hidden.txt"))->hidden);
  EXPECT_TRUE(platform_.Stat(Local("system.txt"))->system);
  EXPECT_TRUE(platform_.Stat(dir_.string())->directory);
  // A trailing backslash on a folder path still gives the folder's attributes.
  EXPECT_TRUE(platform_.Stat(dir_.string() + "\\")->directory);
  EXPECT_EQ(platform_.Stat(Local("missing.txt")), std::nullopt);
  EXPECT_EQ(platform_.Stat(Local("*.txt")), std::nullopt) << "no wildcard search";
  EXPECT_TRUE(platform_.Stat("C:\\")->directory) << "a drive root";

  std::vector<std::string> names = platform_.ListDirectory(dir_.string());
  std::sort(names.begin(), names.end());
  // The listing includes the shares folder that SetUp created, next to the three files.
  EXPECT_EQ(names, (std::vector<std::string>{"hidden.txt", "plain.txt", "shares", "system.txt"}));

  std::ofstream(Local("target.txt")) << "old and longer";
  // "a" replaces the longer old content completely; no tail of "old and longer" is left.
  platform_.CopyFile(Local("plain.txt"), Local("target.txt"));
  EXPECT_EQ(ReadAll(*platform_.Open(Local("target.txt"), OpenMode::kExisting)), "a");
  try {
    platform_.CopyFile(Local("nothing.txt"), Local("target.txt"));
    ADD_FAILURE() << "copied a missing file";
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
    EXPECT_EQ(e.source(), "FileCopy");
    // The description names the missing source path exactly as it was passed.
    EXPECT_EQ(e.description(), "File not found: " + Local("nothing.txt"));
  }
}

TEST_F(WindowsPlatformTest, NamesCrossInWindows1252) {
  // Names travel as Windows-1252 bytes: \xe9 and \x80 are the two non-ASCII characters of the
  // name.
  const std::string name = "caf\xe9 \x80.txt";  // "café €.txt"
  platform_.Open(Local(name), OpenMode::kOutput)->WriteAt(0, "\xe9", 1);
  // On disk the name is the Unicode form, and listing turns it back into the same 1252 bytes.
  EXPECT_TRUE(fs::exists(dir_ / fs::path(u8"caf\u00e9 \u20ac.txt")));
  bool listed = false;
  for (const std::string& entry : platform_.ListDirectory(dir_.string())) listed |= entry == name;
  EXPECT_TRUE(listed);
  auto text = platform_.OpenText(Local(name));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->ReadLine(), "\xe9");
}

TEST_F(WindowsPlatformTest, SharePathsMapBelowTheShareRoot) {
  const std::string unc = "\\\\host1\\KELDLNK\\LINKSFILE";
  platform_.Open(unc, OpenMode::kReadWrite)->WriteAt(0, "links", 5);
  // \\host1\KELDLNK\LINKSFILE lands at shares\host1\KELDLNK\LINKSFILE below the root.
  EXPECT_TRUE(fs::exists(dir_ / "shares" / "host1" / "KELDLNK" / "LINKSFILE"));
  EXPECT_TRUE(platform_.Stat(unc).has_value());
  EXPECT_EQ(platform_.ListDirectory("\\\\host1\\KELDLNK\\"), std::vector<std::string>{"LINKSFILE"});
  EXPECT_EQ(platform_.VolumeName("\\\\host1\\KELDLNK\\"), "KELDLNK");
  // A share without a folder below the root has no volume name, nor does a folder inside a share.
  EXPECT_EQ(platform_.VolumeName("\\\\host1\\CATCON\\"), std::nullopt) << "no such share";
  EXPECT_EQ(platform_.VolumeName("\\\\host1\\KELDLNK\\D1\\"), std::nullopt) << "not a root";

  // The log copy goes from the temporary folder onto a share.
  std::ofstream(Local("Brimvale.Log")) << "log";
  platform_.CopyFile(Local("Brimvale.Log"), "\\\\host1\\KELDLNK\\Brimvale.Log");
  EXPECT_TRUE(fs::exists(dir_ / "shares" / "host1" / "KELDLNK" / "Brimvale.Log"));

  // Without a root (and without the variable) share paths go to the system unchanged: this
  // system has no server host1.
  platform_.SetShareRoot(std::nullopt);
  SetProcessVariable("BRIMVALE_SHARE_ROOT", std::nullopt);
  EXPECT_EQ(platform_.Stat(unc), std::nullopt);
  EXPECT_EQ(platform_.VolumeName("\\\\host1\\KELDLNK\\"), std::nullopt);
  // Setting the variable alone brings the mapping back, because it is read on each call.
  SetProcessVariable("BRIMVALE_SHARE_ROOT", root_);
  EXPECT_EQ(platform_.ShareRoot(), root_) << "the variable, read at each call";
  EXPECT_TRUE(platform_.Stat(unc).has_value());
  // Unset again so later tests in the process do not pick it up.
  SetProcessVariable("BRIMVALE_SHARE_ROOT", std::nullopt);
}

TEST_F(WindowsPlatformTest, RefusedSharePathsFailAsAMissingFileDoes) {
  // What the same calls give for a path the Linux mapping refuses.
  std::ofstream(Local("outside.txt")) << "secret";
  for (const std::string& unc :
       {std::string("\\\\host1\\KELDLNK\\..\\..\\outside.txt"),
        std::string("\\\\?\\") + Local("outside.txt"),
        std::string("\\\\.\\") + Local("outside.txt"),
        std::string("\\\\host1\\KELDLNK\\LINKSFILE:stream"), std::string("\\\\host1\\KELDLNK\\NUL"),
        std::string("\\\\host1\\KELDLNK\\") + Local("outside.txt")}) {
    SCOPED_TRACE(unc);
    EXPECT_EQ(platform_.Stat(unc), std::nullopt);
    EXPECT_EQ(platform_.OpenText(unc), nullptr);
    EXPECT_TRUE(platform_.ListDirectory(unc).empty());
    // The open raises with source "Open" and a description naming the path exactly as given;
    // reaching the next line means it did not raise.
    try {
      platform_.Open(unc, OpenMode::kReadWrite);
      ADD_FAILURE() << "opened";
    } catch (const BBError& e) {
      EXPECT_EQ(e.number(), kErrFileNotFound);
      EXPECT_EQ(e.source(), "Open");
      EXPECT_EQ(e.description(), "File not found: " + unc);
    }
    EXPECT_EQ(Number([&] { platform_.CopyFile(Local("outside.txt"), unc); }), kErrFileNotFound);
  }
  // None of the refused forms created a file inside the share.
  EXPECT_FALSE(fs::exists(dir_ / "shares" / "host1" / "KELDLNK" / "LINKSFILE"));
}

TEST_F(WindowsPlatformTest, EnvironmentTemporaryFolderAndComputer) {
  // The value's \xe9 byte checks that environment values also cross in Windows-1252.
  SetProcessVariable("BRIMVALE_TEST_VAR", std::string("v\xe9"));
  EXPECT_EQ(platform_.Environment("BRIMVALE_TEST_VAR"), "v\xe9");
  EXPECT_EQ(platform_.Environment("BRIMVALE_NO_SUCH_VAR"), "");
  bool found = false;
  // Entries are numbered from 1 and an empty string ends the list; 1000 bounds the loop. Entries
  // starting with '=' must not be listed.
  for (int32_t i = 1; i <= 1000; ++i) {
    const std::string entry = platform_.EnvironmentString(i);
    if (entry.empty()) break;
    EXPECT_NE(entry[0], '=') << "drive folders are no variables";
    found |= entry == "BRIMVALE_TEST_VAR=v\xe9";
  }
  EXPECT_TRUE(found);
  SetProcessVariable("BRIMVALE_TEST_VAR", std::nullopt);
  // Index 0 is outside the numbering and gives an empty string.
  EXPECT_EQ(platform_.EnvironmentString(0), "");

  const std::string temp = platform_.TempPath();
  ASSERT_FALSE(temp.empty());
  // The temporary path always ends with a backslash, and its long form names an existing folder.
  EXPECT_EQ(temp.back(), '\\');
  const std::string long_form = platform_.LongPathForm(temp);
  EXPECT_TRUE(platform_.Stat(long_form)->directory) << long_form;

  EXPECT_FALSE(platform_.ComputerName().empty());
  // The address comes back in network byte order read as a little-endian int: 0xC0, 0xA8, 0x0A,
  // 0x14 from the low byte are 192, 168, 10 and 20.
  EXPECT_EQ(platform_.HostAddress("192.168.10.20"), 0x140AA8C0);
  EXPECT_EQ(platform_.HostAddress("localhost"), 0x0100007F);
  // An empty name and a name that does not resolve both give -1.
  EXPECT_EQ(platform_.HostAddress(""), -1);
  EXPECT_EQ(platform_.HostAddress("no-such-host.invalid"), -1);
}

// The configuration's folder is TEMP, as the system has always named it, even where TMP names
// another; only without TEMP does the system's temporary folder count.
TEST_F(WindowsPlatformTest, TempComesBeforeTmp) {
  fs::create_directories(dir_ / "temp-folder");
  fs::create_directories(dir_ / "tmp-folder");
  // The old values are kept and put back at the end, an empty value meaning the variable was
  // unset.
  const std::string old_temp = platform_.Environment("TEMP");
  const std::string old_tmp = platform_.Environment("TMP");
  SetProcessVariable("TEMP", Local("temp-folder"));
  SetProcessVariable("TMP", Local("tmp-folder"));
  // TEMP wins while both are set; once TEMP is removed, TMP's folder is used, with a backslash
  // appended.
  EXPECT_EQ(platform_.TempPath(), Local("temp-folder") + "\\");
  SetProcessVariable("TEMP", std::nullopt);
  EXPECT_EQ(platform_.TempPath(), Local("tmp-folder") + "\\");
  SetProcessVariable("TEMP",
                     old_temp.empty() ? std::nullopt : std::optional<std::string>(old_temp));
  SetProcessVariable("TMP", old_tmp.empty() ? std::nullopt : std::optional<std::string>(old_tmp));
}

TEST_F(WindowsPlatformTest, CriticalMessagesGoToTheHook) {
  std::string seen;
  platform_.SetCriticalMessageHook(
      [&seen](const std::string& text, const std::string& title) { seen = title + ":" + text; });
  // The arguments are text then title, and the hook receives them in that order, so seen becomes
  // "title:text".
  platform_.CriticalMessage("Key not found", "Brimvale");
  EXPECT_EQ(seen, "Brimvale:Key not found");
}

}  // namespace
}  // namespace brimvale
