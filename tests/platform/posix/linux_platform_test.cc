/*
 * Tests the Linux platform against a real temporary folder, where share paths of the form
 * \\server\share\... map under a root folder. The root is taken from an environment variable or
 * set explicitly. The fixture makes a fresh folder for each test, points the variable at its
 * shares subfolder, and restores the variable's earlier value afterwards. The tests cover path
 * parsing, file and directory access, text and INI reading, copies, error numbers and sources,
 * descriptor leaks, environment and host lookups, and the POSIX rules for private log files and
 * trusted configuration files.
 */
#include "platform/posix/linux_platform.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_line_reader.h"
#include "platform/ini_reader.h"
#include "platform/platform_wrapper.h"
#include "platform/share_path.h"
#include "support/errors.h"

namespace brimvale {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the entries of /proc/self/fd, which include "." and ".." and the descriptor opendir
// holds; only two counts are compared, so these fixed extras cancel out.
int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

// A fresh platform on a temporary share root given through the environment variable.
class LinuxPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; the folder it
    // makes is the dir_ that TearDown removes with everything under it.
    char pattern[] = "/tmp/brimvale_platform_XXXXXX";
    dir_ = mkdtemp(pattern);
    root_ = dir_ / "shares";
    fs::create_directories(root_ / "host1" / "KELDLNK");
    // Keeping the previous value lets TearDown put back exactly what was there, or unset the
    // variable if nothing was, so one test's root never reaches a later test.
    const char* old = std::getenv(kShareRootVariable);
    if (old != nullptr) saved_root_ = old;
    setenv(kShareRootVariable, root_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_root_) {
      setenv(kShareRootVariable, saved_root_->c_str(), 1);
    } else {
      unsetenv(kShareRootVariable);
    }
    fs::remove_all(dir_);
  }

  fs::path dir_;
  fs::path root_;
  std::optional<std::string> saved_root_;
  // The platform is built before SetUp sets the variable, so it reads the root when a path is
  // used; SharePathsReachTheMappedFilesOnly relies on this when it changes the variable mid-test.
  LinuxPlatform platform_;
};

TEST(SharePathMapping, MapsAndRefuses) {
  struct Case {
    std::string root;
    std::string path;
    std::optional<std::string> mapped;
  };
  // Repeated backslashes collapse and a trailing one is dropped. Paths are refused for an empty
  // root, an empty or missing server or share, a "." or ".." component, a '/' or NUL byte inside a
  // component, or a path not starting with two backslashes.
  const std::vector<Case> cases = {
      {"/r", "\\\\host1\\KELDLNK\\D1\\FOO", "/r/host1/KELDLNK/D1/FOO"},
      {"/r/", "\\\\host1\\KELDLNK\\", "/r/host1/KELDLNK"},
      {"/", "\\\\h\\s\\f", "/h/s/f"},
      {"/r", "\\\\h\\s\\a\\\\b", "/r/h/s/a/b"},
      {"", "\\\\h\\s\\f", std::nullopt},         // no root
      {"/r", "\\\\\\KELDLNK\\f", std::nullopt},  // empty server
      {"/r", "\\\\h\\\\f", std::nullopt},        // empty share
      {"/r", "\\\\h", std::nullopt},             // no share
      {"/r", "\\\\h\\s\\..\\..\\etc", std::nullopt},
      {"/r", "\\\\h\\s\\.\\f", std::nullopt},
      {"/r", "\\\\..\\s\\f", std::nullopt},
      {"/r", "\\\\h\\s\\a/../../x", std::nullopt},  // '/' inside a component
      {"/r", std::string("\\\\h\\s\\a\0b", 9), std::nullopt},
      {"/r", "relative\\path", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapSharePath(c.root, c.path), c.mapped) << c.root << " " << c.path;
    // ParseSharePath and JoinSharePath take no root, so the empty-root case only tests the
    // mapping.
    if (c.root.empty()) continue;
    // The parts and the joined form accept and refuse alike, and agree on the components.
    const std::optional<SharePath> parsed = ParseSharePath(c.path);
    // The joined form is the text after the two leading backslashes with one separator between
    // components, e.g. \\h\s\a\\b joins to h\s\a\b.
    const std::optional<std::string> joined = JoinSharePath(c.path, '\\');
    ASSERT_EQ(parsed.has_value(), c.mapped.has_value()) << c.path;
    ASSERT_EQ(joined.has_value(), c.mapped.has_value()) << c.path;
    if (!parsed) {
      EXPECT_FALSE(JoinedSharePathView(c.path)) << c.path;
      continue;
    }
    std::string parts = parsed->server + '\\' + parsed->share;
    for (const std::string& part : parsed->rest) parts += '\\' + part;
    EXPECT_EQ(*joined, parts) << c.path;
    // The view into the path is offered exactly when the path is already the joined form.
    const std::optional<std::string_view> view = JoinedSharePathView(c.path);
    // For \\host1\KELDLNK\D1\FOO the text after the two backslashes already equals the joined
    // form, so a view into the path is offered; a doubled or trailing backslash makes them differ,
    // and then no view is given.
    if (c.path.substr(2) == *joined) {
      EXPECT_EQ(view, std::optional<std::string_view>(*joined)) << c.path;
    } else {
      EXPECT_FALSE(view) << c.path;
    }
  }
}

TEST_F(LinuxPlatformTest, SharePathsReachTheMappedFilesOnly) {
  WriteBytes(root_ / "host1" / "KELDLNK" / "D1" / "FOO", "abc");
  WriteBytes(dir_ / "outside", "secret");
  // An empty result from Stat means missing or unreachable.
  auto attributes = platform_.Stat("\\\\host1\\KELDLNK\\D1\\FOO");
  ASSERT_TRUE(attributes);
  EXPECT_FALSE(attributes->directory);
  EXPECT_TRUE(platform_.Stat("\\\\host1\\KELDLNK\\D1")->directory);
  // Followed literally, this path would climb out of the share root to dir_/outside, so refusing
  // ".." keeps every lookup under the root.
  EXPECT_FALSE(platform_.Stat("\\\\host1\\KELDLNK\\..\\..\\outside"));
  EXPECT_FALSE(platform_.Stat("\\\\host1\\KELDLNK\\D1\\NONE"));
  try {
    platform_.Open("\\\\host1\\KELDLNK\\..\\..\\outside", OpenMode::kExisting);
    FAIL();
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
    EXPECT_EQ(e.source(), "Open");
    // The description quotes the path as the caller wrote it, not the mapped local path.
    EXPECT_EQ(e.description(), "File not found: \\\\host1\\KELDLNK\\..\\..\\outside");
  }

  // Without a root nothing is reachable; an explicit root wins over the variable.
  unsetenv(kShareRootVariable);
  // The variable was just unset and no explicit root is set, so no share path maps.
  EXPECT_FALSE(platform_.Stat("\\\\host1\\KELDLNK\\D1\\FOO"));
  platform_.SetShareRoot(root_.string());
  EXPECT_TRUE(platform_.Stat("\\\\host1\\KELDLNK\\D1\\FOO"));
  // Once a root is set explicitly, the variable no longer matters; clearing it with nullopt falls
  // back to the variable, which now names a folder without the share.
  setenv(kShareRootVariable, (dir_ / "elsewhere").c_str(), 1);
  EXPECT_TRUE(platform_.Stat("\\\\host1\\KELDLNK\\D1\\FOO"));
  platform_.SetShareRoot(std::nullopt);
  EXPECT_FALSE(platform_.Stat("\\\\host1\\KELDLNK\\D1\\FOO"));
}

TEST_F(LinuxPlatformTest, HiddenAndListedEntries) {
  WriteBytes(root_ / "host1" / "KELDLNK" / ".hidden", "x");
  WriteBytes(root_ / "host1" / "KELDLNK" / "plain", "x");
  // A name beginning with a dot counts as hidden, as on POSIX.
  EXPECT_TRUE(platform_.Stat("\\\\host1\\KELDLNK\\.hidden")->hidden);
  EXPECT_FALSE(platform_.Stat("\\\\host1\\KELDLNK\\plain")->hidden);
  // Listing order is not fixed, hence the sort; the expected list also shows that "." and ".." are
  // left out.
  auto names = platform_.ListDirectory("\\\\host1\\KELDLNK\\");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "plain"}));
}

TEST_F(LinuxPlatformTest, FilesReadAndWriteAtOffsets) {
  const std::string unc = "\\\\host1\\KELDLNK\\DATA";
  EXPECT_THROW(platform_.Open(unc, OpenMode::kExisting), BBError);
  {
    // kReadWrite creates the missing file, whereas kExisting above raised for the same path.
    auto file = platform_.Open(unc, OpenMode::kReadWrite);  // created when missing
    // Writing 5 bytes at offset 10 of an empty file makes it 15 bytes long, the first 10 reading
    // back as zero bytes.
    file->WriteAt(10, "hello", 5);
    EXPECT_EQ(file->Size(), 15u);
    char buf[8] = {};
    // A read that runs past the end returns the count actually read: 15 - 12 = 3 of the 8 asked
    // for.
    EXPECT_EQ(file->ReadAt(12, 8, buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "llo");
  }
  EXPECT_EQ(ReadBytes(root_ / "host1" / "KELDLNK" / "DATA"), std::string(10, '\0') + "hello");
  // A directory is not a file.
  EXPECT_THROW(platform_.Open("\\\\host1\\KELDLNK\\", OpenMode::kExisting), BBError);
}

// A file that may only be read is never opened for reading behind the caller's back: the writing
// modes raise 70; reading only opens it, and its writes raise 70. Root is not bound by permission
// bits, so it uses a read-only file of the kernel's.
TEST_F(LinuxPlatformTest, ReadOnlyFilesOpenOnlyForReading) {
  std::string path = "\\\\host1\\KELDLNK\\RO";
  if (geteuid() == 0) {
    path = "/sys/devices/system/cpu/online";
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
  } else {
    fs::path local = root_ / "host1" / "KELDLNK" / "RO";
    WriteBytes(local, "data");
    fs::permissions(local, fs::perms::owner_read);
  }
  // Each mode that could write raises 70 instead of quietly opening the file for reading.
  for (OpenMode mode : {OpenMode::kExisting, OpenMode::kReadWrite, OpenMode::kOutput}) {
    try {
      platform_.Open(path, mode);
      ADD_FAILURE() << "opened in mode " << static_cast<int>(mode);
    } catch (const BBError& e) {
      EXPECT_EQ(e.number(), kErrPermissionDenied) << static_cast<int>(mode);
      EXPECT_EQ(e.source(), "Open");
    }
  }
  auto file = platform_.Open(path, OpenMode::kReadOnly);
  char buf[1];
  EXPECT_EQ(file->ReadAt(0, 1, buf), 1u);
  try {
    file->WriteAt(0, "x", 1);
    ADD_FAILURE() << "written";
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrPermissionDenied);
  }
}

// A file whose folder does not exist is a path not found (76), not a file not found (53): the log
// in a missing TEMP folder, a share file in a missing data directory, a copy into either.
TEST_F(LinuxPlatformTest, MissingFolderIsPathNotFound) {
  WriteBytes(dir_ / "local", "abc");
  const std::string missing_local = (dir_ / "NOTEMP" / "Brimvale.Log").string();
  const std::string missing_share = "\\\\host1\\KELDLNK\\NODIR\\FILE";
  const std::string not_a_folder = (dir_ / "local" / "x").string();
  struct Case {
    const char* name;
    std::function<void()> call;
    int32_t number;
    const char* source;
  };
  // Each case names a call, the number it must raise, and the source it reports. A missing folder
  // gives 76, a missing file in an existing folder gives 53, and a missing share gives 53 even
  // though the folder below it is also missing.
  const Case cases[] = {
      {"log in a missing folder", [&] { platform_.Open(missing_local, OpenMode::kOutput); }, 76,
       "Open"},
      {"local, existing", [&] { platform_.Open(missing_local, OpenMode::kExisting); }, 76, "Open"},
      {"below a file", [&] { platform_.Open(not_a_folder, OpenMode::kReadWrite); }, 76, "Open"},
      {"share, created", [&] { platform_.Open(missing_share, OpenMode::kReadWrite); }, 76, "Open"},
      {"share, existing", [&] { platform_.Open(missing_share, OpenMode::kExisting); }, 76, "Open"},
      {"share, reading", [&] { platform_.Open(missing_share, OpenMode::kReadOnly); }, 76, "Open"},
      {"copy to a share", [&] { platform_.CopyFile((dir_ / "local").string(), missing_share); }, 76,
       "FileCopy"},
      {"copy to local", [&] { platform_.CopyFile((dir_ / "local").string(), missing_local); }, 76,
       "FileCopy"},
      {"missing file", [&] { platform_.Open((dir_ / "none").string(), OpenMode::kExisting); }, 53,
       "Open"},
      {"missing share file",
       [&] { platform_.Open("\\\\host1\\KELDLNK\\NONE", OpenMode::kExisting); }, 53, "Open"},
      {"missing share", [&] { platform_.Open("\\\\host1\\NOSHARE\\D1\\X", OpenMode::kReadWrite); },
       53, "Open"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": nothing raised";
    } catch (const BBError& e) {
      EXPECT_EQ(e.number(), c.number) << c.name;
      EXPECT_EQ(e.source(), c.source) << c.name;
    }
  }
  // The failed opens and copies created no folders along the way.
  EXPECT_FALSE(fs::exists(dir_ / "NOTEMP"));
  EXPECT_FALSE(fs::exists(root_ / "host1" / "KELDLNK" / "NODIR"));
}

TEST_F(LinuxPlatformTest, NoDescriptorLeaks) {
  const std::string unc = "\\\\host1\\KELDLNK\\LEAK";
  WriteBytes(root_ / "host1" / "KELDLNK" / "LEAK", "line1\r\nline2\n");
  WriteBytes(dir_ / "local", "abc");
  int before = OpenDescriptors();
  // Each pass opens, writes, reads a line, fails two opens, copies and reads an INI value;
  // repeating 50 times makes a leak of even one descriptor per call show in the count.
  for (int i = 0; i < 50; ++i) {
    auto file = platform_.Open(unc, OpenMode::kReadWrite);
    file->WriteAt(0, "l", 1);
    auto text = platform_.OpenText(unc);
    text->ReadLine();
    EXPECT_THROW(platform_.Open(unc + "X", OpenMode::kExisting), BBError);
    EXPECT_THROW(platform_.Open("\\\\host1\\KELDLNK\\", OpenMode::kExisting), BBError);
    platform_.CopyFile((dir_ / "local").string(), "\\\\host1\\KELDLNK\\COPY");
    platform_.ReadIniString(unc, "s", "k");
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(LinuxPlatformTest, TextReaderDropsCarriageReturns) {
  // A CRLF-ended line, a bare CRLF, and a last line with no ending at all.
  WriteBytes(root_ / "host1" / "KELDLNK" / "ttymap", "PC01 12,4\r\n\r\nlast");
  auto reader = platform_.OpenText("\\\\host1\\KELDLNK\\ttymap");
  ASSERT_NE(reader, nullptr);
  std::vector<std::string> lines;
  while (!reader->AtEndOfStream()) lines.push_back(reader->ReadLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"PC01 12,4", "", "last"}));
  // OpenText gives null for a missing file or a directory instead of raising.
  EXPECT_EQ(platform_.OpenText("\\\\host1\\KELDLNK\\missing"), nullptr);
  EXPECT_EQ(platform_.OpenText("\\\\host1\\KELDLNK\\"), nullptr);
}

TEST_F(LinuxPlatformTest, CopyReplacesTheTarget) {
  WriteBytes(dir_ / "Brimvale.Log", "new log");
  fs::create_directories(root_ / "host1" / "CATCON");
  WriteBytes(root_ / "host1" / "CATCON" / "Brimvale.Log", "an older and longer log");
  // The target is longer than the source, so an exact match shows it was replaced, not overwritten
  // in place with its old tail kept.
  platform_.CopyFile((dir_ / "Brimvale.Log").string(), "\\\\host1\\CATCON\\Brimvale.Log");
  EXPECT_EQ(ReadBytes(root_ / "host1" / "CATCON" / "Brimvale.Log"), "new log");
  EXPECT_EQ(fs::directory_iterator(root_ / "host1" / "CATCON")->path().filename(),
            "Brimvale.Log");  // no temporary file left behind

  // Copies work in the other direction too, from a share path to a local one.
  platform_.CopyFile("\\\\host1\\CATCON\\Brimvale.Log", (dir_ / "back").string());
  EXPECT_EQ(ReadBytes(dir_ / "back"), "new log");

  // A missing share raises 53 with source FileCopy, and the description names the share path as
  // written.
  try {
    platform_.CopyFile((dir_ / "Brimvale.Log").string(), "\\\\host1\\NOSHARE\\Brimvale.Log");
    FAIL();
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
    EXPECT_EQ(e.source(), "FileCopy");
    EXPECT_NE(e.description().find("\\\\host1\\NOSHARE\\Brimvale.Log"), std::string::npos);
  }
  EXPECT_THROW(platform_.CopyFile((dir_ / "none").string(), (dir_ / "x").string()), BBError);
}

TEST_F(LinuxPlatformTest, VolumeNameOfAShareRoot) {
  // The volume name is the share's name, given only when that share folder exists under the root;
  // SetUp makes KELDLNK but not CATCON.
  EXPECT_EQ(platform_.VolumeName("\\\\host1\\KELDLNK\\"), "KELDLNK");
  EXPECT_EQ(platform_.VolumeName("\\\\host1\\CATCON\\"), std::nullopt);
  EXPECT_EQ(platform_.VolumeName("\\\\\\KELDLNK\\"), std::nullopt);  // no server
  unsetenv(kShareRootVariable);
  EXPECT_EQ(platform_.VolumeName("\\\\host1\\KELDLNK\\"), std::nullopt);
}

// The configuration's folder: TEMP, else the user's own configuration folder, made private; never
// a folder shared with other users such as /tmp, whatever TMPDIR says.
TEST_F(LinuxPlatformTest, TempPathFallsBackToAPrivateFolder) {
  // The fixture restores only the share root variable, so these four are saved here and put back
  // at the end.
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"TEMP", "TMPDIR", "XDG_CONFIG_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  setenv("TEMP", "/a/b", 1);
  // TEMP is used as given, with a trailing slash added.
  EXPECT_EQ(platform_.TempPath(), "/a/b/");
  unsetenv("TEMP");
  // With TEMP unset, TMPDIR is ignored even when it names /tmp; the folder is brimvale under
  // XDG_CONFIG_HOME, made with mode 0700.
  setenv("TMPDIR", "/tmp", 1);
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  EXPECT_EQ(platform_.TempPath(), (dir_ / "config" / "brimvale").string() + "/");
  EXPECT_EQ(fs::status(dir_ / "config" / "brimvale").permissions() & fs::perms::all,
            fs::perms::owner_all);
  unsetenv("XDG_CONFIG_HOME");
  // Without XDG_CONFIG_HOME, it falls back to HOME/.config/brimvale, creating .config as well.
  setenv("HOME", (dir_ / "home").c_str(), 1);
  fs::create_directories(dir_ / "home");
  EXPECT_EQ(platform_.TempPath(), (dir_ / "home" / ".config" / "brimvale").string() + "/");
  EXPECT_TRUE(fs::is_directory(dir_ / "home" / ".config" / "brimvale"));
  // LongPathForm returns a POSIX path unchanged.
  EXPECT_EQ(platform_.LongPathForm("/tmp/x"), "/tmp/x");
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

TEST_F(LinuxPlatformTest, EnvironmentInProcessOrder) {
  setenv("BRIMVALE_TEST_VAR", "v1", 1);
  std::vector<std::string> expected;
  // environ lists the process environment in its own order, including the variable just set.
  // EnvironmentString counts from 1 and gives an empty string past the end and for 0.
  for (char** e = environ; *e != nullptr; ++e) expected.emplace_back(*e);
  std::vector<std::string> got;
  for (int32_t i = 1; !platform_.EnvironmentString(i).empty(); ++i) {
    got.push_back(platform_.EnvironmentString(i));
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(platform_.EnvironmentString(0), "");
  EXPECT_EQ(platform_.Environment("BRIMVALE_TEST_VAR"), "v1");
  EXPECT_EQ(platform_.Environment("BRIMVALE_TEST_UNSET"), "");
  unsetenv("BRIMVALE_TEST_VAR");
}

TEST_F(LinuxPlatformTest, HostAddressAndName) {
  EXPECT_EQ(platform_.HostAddress("10.1.2.3"), 10 | 1 << 8 | 2 << 16 | 3 << 24);
  EXPECT_EQ(platform_.HostAddress("192.168.0.1"), static_cast<int32_t>(0x0100A8C0u));
  EXPECT_EQ(platform_.HostAddress("localhost"), 127 | 1 << 24);
  EXPECT_EQ(platform_.HostAddress(""), -1);
  EXPECT_EQ(platform_.HostAddress("no.such.host.invalid"), -1);
  EXPECT_FALSE(platform_.ComputerName().empty());
}

TEST_F(LinuxPlatformTest, CriticalMessagesGoToTheHook) {
  std::vector<std::string> seen;
  // The hook receives the message text first and the title second.
  platform_.SetCriticalMessageHook([&](const std::string& text, const std::string& title) {
    seen.push_back(title + "|" + text);
  });
  platform_.CriticalMessage("Key not found", "Brimvale");
  EXPECT_EQ(seen, (std::vector<std::string>{"Brimvale|Key not found"}));
}

TEST(IniValue, ReadsLikeAPrivateProfileReader) {
  // Covers comment lines, the same key in an earlier section, spaces around key and value, a
  // quoted value, an empty value, a 150-character value, '=' inside a value, an indented section
  // header and a tab before a key.
  const std::string text =
      "; catalog\r\n"
      "[Other]\r\n"
      "Server=wrong\r\n"
      "[eK-Morva]\r\n"
      "  SERVER =  srv1  \r\n"
      "Directory=acme\r\n"
      "; Directory=commented\r\n"
      "Quoted=\" a b \"\r\n"
      "Empty=\r\n"
      "Long=" +
      std::string(150, 'x') +
      "\r\n"
      "Equals=a=b\r\n"
      "  [Third]  \r\n"
      "\tKey=v\r\n";
  struct Case {
    std::string section;
    std::string key;
    std::string value;
  };
  // Section and key names match without regard to case, and spaces around names and values are
  // trimmed. Surrounding quotes are removed while the spaces inside them are kept. Only the first
  // '=' splits a line, and values are cut to 99 characters. A key is looked for only in its own
  // section, so Key from Third is not found in eK-Morva.
  const std::vector<Case> cases = {
      {"eK-Morva", "Server", "srv1"},
      {"EK-MORVA", "server", "srv1"},
      {"ek-morva", "DIRECTORY", "acme"},
      {"eK-Morva", "Quoted", " a b "},
      {"eK-Morva", "Empty", ""},
      {"eK-Morva", "Missing", ""},
      {"Missing", "Server", ""},
      {"eK-Morva", "Long", std::string(99, 'x')},
      {"eK-Morva", "Equals", "a=b"},
      {"Other", "Server", "wrong"},
      {"third", "key", "v"},
      {"eK-Morva", "Key", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniValue(text, c.section, c.key), c.value) << c.section << "/" << c.key;
  }
}

TEST_F(LinuxPlatformTest, ReadsIniFilesFromLocalPaths) {
  // LF-only line endings are read the same as CRLF.
  WriteBytes(dir_ / "qVXCatalog.ini", "[eK-Morva]\nServer=srv1\n");
  EXPECT_EQ(platform_.ReadIniString((dir_ / "qVXCatalog.ini").string(), "EK-MORVA", "SERVER"),
            "srv1");
  EXPECT_EQ(platform_.ReadIniString((dir_ / "none.ini").string(), "eK-Morva", "Server"), "");
}

// Text files whose second read fails, as a link that drops in the middle of a file.
class SecondReadFails : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  // The wrapped file raises device I/O error on its second ReadAt, so the line reader's first read
  // succeeds and its next one fails.
  std::unique_ptr<TextReader> OpenText(const std::string& path) override {
    class File : public RandomAccessFile {
     public:
      explicit File(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {}
      size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
        if (++reads_ == 2) Raise(kErrDeviceIo, "Read", "dropped");
        return file_->ReadAt(offset, n, buf);
      }
      void WriteAt(uint64_t, const char*, size_t) override {}
      uint64_t Size() override { return file_->Size(); }

     private:
      std::unique_ptr<RandomAccessFile> file_;
      int reads_ = 0;
    };
    return MakeFileLineReader(std::make_unique<File>(target().Open(path, OpenMode::kReadOnly)));
  }
};

// A text whose length the open does not give is read 1 KiB first, then in pieces four times as
// large. When the second read fails, the text ends with the last line the first read finished, and
// a line the failure cut in two is not read at all; read whole, every line comes back across the
// pieces' edges.
TEST_F(LinuxPlatformTest, IniReadErrorEndsTheTextAtTheLastWholeLine) {
  const std::string head = "[S]\nA=1\n";
  // cut_at is 1019, so the first 1024-byte read ends 5 bytes into "C=123456789\n", after "C=123".
  const size_t cut_at = 1024 - 5;  // the second read starts inside the C line
  // The filler line is sized so the text ends exactly at cut_at: 8 bytes of head, ';', 1019 - 8 -
  // 2 = 1009 x's and '\n' make 1019.
  std::string text = head + ";" + std::string(cut_at - head.size() - 2, 'x') + "\n";
  ASSERT_EQ(text.size(), cut_at);
  text += "C=123456789\n";
  // Comment lines of varying length pad the text past 90000 bytes, so B lies many 4 KiB pieces
  // past the failure, and line ends fall at varied places within the pieces.
  for (int i = 0; text.size() < 90000; ++i) text += ";" + std::string(i % 700, 'y') + "\n";
  text += "B=2\n";
  WriteBytes(dir_ / "big.ini", text);
  const std::string path = (dir_ / "big.ini").string();
  SecondReadFails failing(platform_);
  // With the failing read, A from the whole lines is found. C is not read even partly as "123",
  // and B, beyond the failure, is not found either.
  for (const auto& [key, value] : {std::pair{"A", "1"}, std::pair{"C", ""}, std::pair{"B", ""}}) {
    EXPECT_EQ(ReadIniValue(failing, path, "S", key), value) << key;
  }
  // Read normally, both the line that straddles the first edge and the last line are found.
  EXPECT_EQ(ReadIniValue(platform_, path, "S", "C"), "123456789");
  EXPECT_EQ(ReadIniValue(platform_, path, "S", "B"), "2");

  auto reader = platform_.OpenText(path);
  ASSERT_NE(reader, nullptr);
  // Joining every line read with '\n' must give back the file byte for byte, so nothing is lost or
  // doubled where pieces meet.
  std::string lines;
  while (!reader->AtEndOfStream()) lines += reader->ReadLine() + "\n";
  EXPECT_EQ(lines, text);
}

}  // namespace
}  // namespace brimvale

namespace brimvale {
namespace {

// A local file the program makes (its log) is its user's alone, and a link planted under its name
// is refused, not followed.
TEST(LocalFilesTest, MadeFilesArePrivateAndPlantedLinksAreNotFollowed) {
  char pattern[] = "/tmp/brimvale_log_XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  PosixPlatform platform;
  // The log opened with kOutput must come out with mode 0600.
  platform.Open((dir / "Brimvale.Log").string(), OpenMode::kOutput)->WriteAt(0, "log", 3);
  EXPECT_EQ(fs::status(dir / "Brimvale.Log").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  WriteBytes(dir / "victim", "keep");
  // A symlink at the log's name pointing at another file: opening it for output must raise, and
  // the target's contents must stay as they were.
  fs::create_symlink(dir / "victim", dir / "Planted.Log");
  EXPECT_NE(testing::RaisedNumber(
                [&] { platform.Open((dir / "Planted.Log").string(), OpenMode::kOutput); }),
            0);
  EXPECT_EQ(ReadBytes(dir / "victim"), "keep");
  fs::remove_all(dir);
}

// A configuration file is trusted only when nobody but its user (or root) owns or may change it,
// or its folder; a shared folder with the sticky bit is fine for a file the user owns.
TEST(UntrustedReasonTest, OwnersAndModesOfTheFileAndItsFolder) {
  char pattern[] = "/tmp/brimvale_trust_XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  PosixPlatform platform;
  struct Case {
    unsigned folder_mode;
    unsigned file_mode;
    bool other_owner;
    std::string reason;
  };
  // Each case sets the folder and file modes, and sometimes hands the file to uid 65534; an empty
  // reason means trusted. Group or other write on the file (0666, 0620) is refused, and so is a
  // world-writable folder unless it has the sticky bit (01777). Modes 0755 and 0644 pass.
  const Case cases[] = {
      {0700, 0600, false, ""},
      {0755, 0644, false, ""},
      {0700, 0666, false, "other users may change it"},
      {0700, 0620, false, "other users may change it"},
      {0777, 0600, false, "other users may change its folder"},
      {01777, 0600, false, ""},
      {0700, 0600, true, "it belongs to another user"},
  };
  for (const Case& c : cases) {
    const fs::path folder = dir / "f";
    fs::create_directories(folder);
    const fs::path file = folder / "qVXCatalog.ini";
    WriteBytes(file, "[eK-Morva]\n");
    ::chmod(file.c_str(), c.file_mode);
    ::chmod(folder.c_str(), c.folder_mode);
    // Giving the file to another user needs root; without it the case is skipped.
    if (c.other_owner && ::chown(file.c_str(), 65534, 65534) != 0) continue;  // needs root
    EXPECT_EQ(platform.UntrustedReason(file.string()), c.reason)
        << std::oct << c.folder_mode << " " << c.file_mode;
    fs::remove_all(folder);
  }
  // A missing file yields no reason, an empty string.
  EXPECT_EQ(platform.UntrustedReason((dir / "missing").string()), "");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brimvale
