// The direct SMB client against a real Samba server on 127.0.0.1 (see support/samba_server.h).
// Skipped when the build has no SMB client or smbd cannot run here.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/posix/linux_platform.h"
#include "support/errors.h"
#include "support/samba_server.h"
#include "support/silent_listener.h"

#if BRIMVALE_HAVE_SMB
#include "platform/smb/smb_share_backend.h"
#endif

#if BRIMVALE_HAVE_SMB
// The client library keeps one small block of its process-wide state when the last context is
// freed and makes a new one with the next context; these tests free many contexts.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\n"; }
#endif

namespace brimvale {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOf;
using testing::SambaServer;

#if BRIMVALE_HAVE_SMB

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates any missing parent folders and replaces the file's contents with the given bytes.
void Spill(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Counts this process's open descriptors whose link target begins with "socket:"; rfind at
// position 0 is a prefix test. The error_code keeps a descriptor that closes during the listing
// from throwing; it then reads as an empty path and is not counted.
int SocketCount() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored).string().rfind("socket:", 0) == 0) ++count;
  }
  return count;
}

// A TCP port on 127.0.0.1 where nobody listens.
int ClosedPort() {
  // Binding to port 0 lets the kernel choose a free port, and getsockname reads which one. Closing
  // the socket leaves that port with no listener, so a connection to it is refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class SmbBackendTest : public ::testing::Test {
 protected:
  // With no Samba server, GTEST_SKIP ends SetUp and the test body does not run. Otherwise the
  // server is cleared, and each test gets a fresh guest backend with a 5000 ms timeout.
  void SetUp() override {
    server_ = SambaServer::Get();
    if (server_ == nullptr) GTEST_SKIP() << "no Samba server: " << SambaServer::Reason();
    server_->Clear();
    backend_ = std::make_unique<SmbShareBackend>(Settings());
  }

  // No credentials means logging on as a guest.
  static SmbSettings Settings(std::optional<SmbCredentials> credentials = std::nullopt) {
    SmbSettings settings;
    settings.timeout_ms = 5000;
    settings.credentials = std::move(credentials);
    return settings;
  }

  // With rest empty, the result ends in a backslash after the share name, the share-root form that
  // VolumeName expects.
  std::string Unc(const std::string& share, const std::string& rest = std::string()) const {
    return "\\\\" + server_->server() + "\\" + share + "\\" + rest;
  }
  // The path on the server's own disk behind the given share, used to set up and check files
  // directly.
  fs::path Local(const std::string& share, const std::string& rest) const {
    return server_->ShareDir(share) / rest;
  }

  SambaServer* server_ = nullptr;
  std::unique_ptr<SmbShareBackend> backend_;
};

TEST_F(SmbBackendTest, ReadsAndWritesAtOffsetsLikeALocalFile) {
  const std::string unc = Unc("KELDLNK", "D1\\DATA");
  fs::create_directories(Local("KELDLNK", "D1"));
  // ErrorOf returns the BBError that the lambda raised. Its number, source and text are all
  // checked, and the text must contain the full UNC path.
  BBError missing = ErrorOf([&] { backend_->Open(unc, OpenMode::kExisting); });
  EXPECT_EQ(missing.number(), kErrFileNotFound);
  EXPECT_EQ(missing.source(), "Open");
  EXPECT_NE(missing.description().find("File not found: " + unc), std::string::npos)
      << missing.description();

  // Random reads and writes against a model: the per-handle position must never go stale.
  std::string model;
  {
    // kReadWrite creates the missing file, so it starts empty.
    auto file = backend_->Open(unc, OpenMode::kReadWrite);
    EXPECT_EQ(file->Size(), 0u);
    // A fixed seed makes the 300 steps the same on every run, so a failing step can be found
    // again.
    std::mt19937 random(8);
    for (int step = 0; step < 300; ++step) {
      // Offsets below 3000 and lengths below 700 make the file grow to at most 3698 bytes, so
      // reads often run past its end.
      uint64_t offset = random() % 3000;
      size_t n = random() % 700;
      if (random() % 3 == 0) {
        std::string data(n, '\0');
        for (char& c : data) c = static_cast<char>(random());
        file->WriteAt(offset, data.data(), n);
        // A write past the end leaves a zero-filled gap, and the model copies that. For example,
        // with a model of 100 bytes, a write of 600 at 2500 makes it 3100 bytes, with bytes 100 to
        // 2499 zero.
        if (model.size() < offset + n) model.resize(offset + n, '\0');
        model.replace(offset, n, data);
      } else {
        // Bytes after the count returned keep 0x7f and are not compared.
        std::string got(n, '\x7f');
        size_t read = file->ReadAt(offset, n, got.data());
        // A read starting at or past the end must return nothing. One that straddles the end
        // returns only the bytes up to it.
        std::string want = offset < model.size() ? model.substr(offset, n) : std::string();
        ASSERT_EQ(read, want.size()) << "step " << step;
        ASSERT_EQ(got.substr(0, read), want) << "step " << step;
      }
    }
    EXPECT_EQ(file->Size(), model.size());
  }
  // The handle closed at the end of the block, and the server's disk now holds exactly the model's
  // bytes.
  EXPECT_EQ(Slurp(Local("KELDLNK", "D1/DATA")), model);

  // Existing: opened as it is. Output: emptied.
  EXPECT_EQ(backend_->Open(unc, OpenMode::kExisting)->Size(), model.size());
  // kOutput empties an existing file, while kExisting above kept its size.
  EXPECT_EQ(backend_->Open(unc, OpenMode::kOutput)->Size(), 0u);
  EXPECT_EQ(Slurp(Local("KELDLNK", "D1/DATA")), "");

  // Opening a folder as a file fails with its own number, 75, not file-not-found.
  EXPECT_EQ(ErrorOf([&] { backend_->Open(Unc("KELDLNK", "D1"), OpenMode::kExisting); }).number(),
            75)
      << "a directory is no file";
}

TEST_F(SmbBackendTest, StatListTextAndVolumeName) {
  Spill(Local("KELDLNK", "D1/FOO"), "abc");
  Spill(Local("KELDLNK", ".hidden"), "x");
  fs::create_directories(Local("KELDLNK", "D1/SUB"));
  // This text has a CRLF line end, an LF line end, an empty line, a line longer than 65536 bytes,
  // and a last line with no line end. Each must come back as its own line, without its line end.
  Spill(Local("KELDLNK", "ttymap"),
        "PC01 12,4\r\nPC02 13\n\n" + std::string(70000, 'x') + "\nlast");

  auto file = backend_->Stat(Unc("KELDLNK", "D1\\FOO"));
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->directory);
  EXPECT_FALSE(file->hidden);
  EXPECT_FALSE(file->system);
  EXPECT_TRUE(backend_->Stat(Unc("KELDLNK", "D1"))->directory);
  EXPECT_TRUE(backend_->Stat(Unc("KELDLNK"))->directory);
  EXPECT_TRUE(backend_->Stat(Unc("KELDLNK", ".hidden"))->hidden) << "smbd hides dot files";
  EXPECT_FALSE(backend_->Stat(Unc("KELDLNK", "D1\\NONE")));
  // An unknown share and a ".." step out of a share both read as missing.
  EXPECT_FALSE(backend_->Stat(Unc("NOSHARE", "D1\\FOO")));
  EXPECT_FALSE(backend_->Stat(Unc("KELDLNK", "..\\CATCON")));

  auto names = backend_->List(Unc("KELDLNK", "D1"));
  std::sort(names.begin(), names.end());
  // Listing returns only the folder's entries, without "." and "..".
  EXPECT_EQ(names, (std::vector<std::string>{"FOO", "SUB"}));
  EXPECT_TRUE(backend_->List(Unc("KELDLNK", "NODIR")).empty());

  auto text = backend_->OpenText(Unc("KELDLNK", "ttymap"));
  ASSERT_TRUE(text);
  std::vector<std::string> lines;
  while (!text->AtEndOfStream()) lines.push_back(text->ReadLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"PC01 12,4", "PC02 13", "", std::string(70000, 'x'),
                                             "last"}));
  EXPECT_FALSE(backend_->OpenText(Unc("KELDLNK", "nomap")));
  // A folder cannot be opened as text.
  EXPECT_FALSE(backend_->OpenText(Unc("KELDLNK", "D1")));

  EXPECT_EQ(backend_->VolumeName(Unc("KELDLNK")), "KELDLNK");
  EXPECT_EQ(backend_->VolumeName(Unc("CATCON")), "CATCON");
  EXPECT_EQ(backend_->VolumeName(Unc("NOSHARE")), std::nullopt);
  // Only a share root has a volume name; a folder below it has none.
  EXPECT_EQ(backend_->VolumeName(Unc("KELDLNK", "D1")), std::nullopt) << "not a share root";
}

TEST_F(SmbBackendTest, CopyFromLocalReplacesTheTarget) {
  char pattern[] = "/tmp/brimvale-copy-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path local = fs::path(pattern) / "Brimvale.Log";
  // The new log is shorter than the 300000-byte file it replaces. So a copy that overwrote in
  // place without truncating would leave trailing 'o' bytes, and the comparison below would fail.
  const std::string log = "Orvane Brimvale\r\n" + std::string(200000, 'L') + "\r\n";
  Spill(local, log);
  Spill(Local("CATCON", "Brimvale.Log"), std::string(300000, 'o'));

  backend_->CopyFromLocal(local.string(), Unc("CATCON", "Brimvale.Log"));
  EXPECT_EQ(Slurp(Local("CATCON", "Brimvale.Log")), log);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(server_->ShareDir("CATCON"))) {
    names.push_back(entry.path().filename().string());
  }
  // The listing must hold exactly the target. Any temporary name the copy used is gone.
  EXPECT_EQ(names, std::vector<std::string>{"Brimvale.Log"}) << "no temporary file left";

  // Both a missing local source and a missing share raise file-not-found from the source
  // "FileCopy". The share error names the full target path.
  BBError no_source = ErrorOf(
      [&] { backend_->CopyFromLocal((fs::path(pattern) / "none").string(), Unc("CATCON", "x")); });
  EXPECT_EQ(no_source.number(), kErrFileNotFound);
  EXPECT_EQ(no_source.source(), "FileCopy");
  BBError no_share =
      ErrorOf([&] { backend_->CopyFromLocal(local.string(), Unc("NOSHARE", "Brimvale.Log")); });
  EXPECT_EQ(no_share.number(), kErrFileNotFound);
  EXPECT_EQ(no_share.source(), "FileCopy");
  EXPECT_NE(no_share.description().find(Unc("NOSHARE", "Brimvale.Log")), std::string::npos)
      << no_share.description();
  fs::remove_all(pattern);
}

// A link planted in the share under the name a copy's temporary file would once have had: the
// copy never writes through it (the server follows links inside a share).
TEST_F(SmbBackendTest, CopyFromLocalNeverWritesThroughAPlantedName) {
  char pattern[] = "/tmp/brimvale-copy-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path local = fs::path(pattern) / "Brimvale.Log";
  Spill(local, "log text");
  Spill(Local("CATCON", "precious"), "keep");
  // The link's relative target is a file in the same share, which the server follows. The copy
  // must write "keep" nowhere.
  fs::create_symlink("precious", Local("CATCON", "Brimvale.Log.copy" + std::to_string(::getpid())));

  backend_->CopyFromLocal(local.string(), Unc("CATCON", "Brimvale.Log"));
  EXPECT_EQ(Slurp(Local("CATCON", "precious")), "keep");
  EXPECT_EQ(Slurp(Local("CATCON", "Brimvale.Log")), "log text");
  fs::remove_all(pattern);
}

// A share that grants only reading: the writing modes are refused (70), never opened for reading
// behind the caller's back; reading only works and its writes are refused.
TEST_F(SmbBackendTest, ReadOnlyShareIsOpenedForReadingOnlyWhenAskedSo) {
  Spill(Local("READONLY", "DATA"), "abcdef");
  // Every mode that could write is refused with permission denied on the existing file, and none
  // falls back to reading.
  for (OpenMode mode : {OpenMode::kExisting, OpenMode::kReadWrite, OpenMode::kOutput}) {
    EXPECT_EQ(ErrorOf([&] { backend_->Open(Unc("READONLY", "DATA"), mode); }).number(),
              kErrPermissionDenied)
        << static_cast<int>(mode);
  }
  // Creating a file on the read-only share fails with 70, and the check below shows no file
  // appeared.
  EXPECT_EQ(ErrorOf([&] { backend_->Open(Unc("READONLY", "NEW"), OpenMode::kReadWrite); }).number(),
            70);
  auto file = backend_->Open(Unc("READONLY", "DATA"), OpenMode::kReadOnly);
  char buf[3];
  EXPECT_EQ(file->ReadAt(2, 3, buf), 3u);
  EXPECT_EQ(std::string(buf, 3), "cde");
  // Writing through a read-only handle is refused, and the file keeps "abcdef".
  EXPECT_EQ(ErrorOf([&] { file->WriteAt(0, "x", 1); }).number(), kErrPermissionDenied);
  EXPECT_EQ(Slurp(Local("READONLY", "DATA")), "abcdef");
  EXPECT_FALSE(fs::exists(Local("READONLY", "NEW")));
  EXPECT_EQ(ErrorOf([&] { backend_->Open(Unc("READONLY", "NONE"), OpenMode::kReadOnly); }).number(),
            53);
}

// A file whose folder does not exist is a path not found (76), on a share that answers.
TEST_F(SmbBackendTest, MissingFolderIsPathNotFound) {
  // For each mode, a missing folder gives path-not-found with exactly this text. A missing file in
  // a folder that exists gives file-not-found instead.
  for (OpenMode mode : {OpenMode::kExisting, OpenMode::kReadWrite, OpenMode::kReadOnly}) {
    BBError e = ErrorOf([&] { backend_->Open(Unc("KELDLNK", "NODIR\\FILE"), mode); });
    EXPECT_EQ(e.number(), kErrPathNotFound) << static_cast<int>(mode);
    EXPECT_EQ(e.description(), "Path not found: " + Unc("KELDLNK", "NODIR\\FILE"));
  }
  EXPECT_EQ(
      ErrorOf([&] { backend_->Open(Unc("KELDLNK", "NOFILE"), OpenMode::kExisting); }).number(),
      kErrFileNotFound);
}

TEST_F(SmbBackendTest, UnreachableServerAndMissingShareAreMissing) {
  // The server name carries the closed port. Every query reads as missing, and the open error says
  // the server does not answer.
  const std::string closed = "\\\\127.0.0.1:" + std::to_string(ClosedPort()) + "\\KELDLNK\\";
  EXPECT_FALSE(backend_->Stat(closed + "ttymap"));
  EXPECT_FALSE(backend_->VolumeName(closed));
  EXPECT_FALSE(backend_->OpenText(closed + "ttymap"));
  EXPECT_TRUE(backend_->List(closed).empty());
  BBError refused = ErrorOf([&] { backend_->Open(closed + "LINKSFILE", OpenMode::kReadWrite); });
  EXPECT_EQ(refused.number(), kErrFileNotFound);
  EXPECT_NE(refused.description().find("does not answer"), std::string::npos)
      << refused.description();

  // A server that answers but has no such share gives file-not-found, with text naming the share.
  BBError no_share =
      ErrorOf([&] { backend_->Open(Unc("NOSHARE", "LINKSFILE"), OpenMode::kReadWrite); });
  EXPECT_EQ(no_share.number(), kErrFileNotFound);
  EXPECT_NE(no_share.description().find("share NOSHARE not found"), std::string::npos)
      << no_share.description();
}

// A server that accepts the connection and never answers is given up after the timeout.
TEST_F(SmbBackendTest, SilentServerIsGivenUpAfterTheTimeout) {
  // The listener accepts connections but never replies. With a 1000 ms timeout, both calls must
  // return rather than wait forever.
  testing::SilentListener listener;
  ASSERT_NE(listener.port(), 0);
  const std::string root = "\\\\" + listener.server() + "\\KELDLNK\\";
  SmbSettings settings = Settings();
  settings.timeout_ms = 1000;
  SmbShareBackend backend(settings);
  EXPECT_FALSE(backend.VolumeName(root));
  EXPECT_NE(ErrorOf([&] { backend.Open(root + "ttymap", OpenMode::kExisting); }).number(), 0);
}

TEST_F(SmbBackendTest, LoginsToAShareThatNeedsAUser) {
  if (!server_->has_user()) GTEST_SKIP() << "user " << SambaServer::kUser << " could not be made";
  const std::string unc = Unc("SECURE", "DATA");

  // The SECURE share needs a user, so the guest logon is refused with permission denied.
  BBError guest = ErrorOf([&] { backend_->Open(unc, OpenMode::kReadWrite); });
  EXPECT_EQ(guest.number(), kErrPermissionDenied);
  EXPECT_NE(guest.description().find("refused the logon to share SECURE as a guest"),
            std::string::npos)
      << guest.description();

  // With a wrong password, the error names the user but never the password, and the share's volume
  // name is not found.
  SmbShareBackend wrong(Settings(SmbCredentials{"smbtest", "WrongPass99", ""}));
  BBError denied = ErrorOf([&] { wrong.Open(unc, OpenMode::kReadWrite); });
  EXPECT_EQ(denied.number(), kErrPermissionDenied);
  EXPECT_NE(denied.description().find("as user smbtest"), std::string::npos)
      << denied.description();
  EXPECT_EQ(denied.description().find("WrongPass99"), std::string::npos);
  EXPECT_FALSE(wrong.VolumeName(Unc("SECURE")));

  SmbShareBackend right(Settings(SmbCredentials{"smbtest", "Secret123", ""}));
  EXPECT_EQ(right.VolumeName(Unc("SECURE")), "SECURE");
  right.Open(unc, OpenMode::kReadWrite)->WriteAt(0, "ok", 2);
  EXPECT_EQ(Slurp(Local("SECURE", "DATA")), "ok");
}

// A user given as "user%password": the password logs on and appears in no error text, and a
// process that holds it writes no core dump.
TEST_F(SmbBackendTest, UserWithItsPasswordFromTheEnvironment) {
  if (!server_->has_user()) GTEST_SKIP() << "user " << SambaServer::kUser << " could not be made";
  ::unsetenv(kSmbPasswordVariable);
  ::setenv(kSmbUserVariable, "smbtest%WrongPass99", 1);
  // Built without settings, the backend takes its credentials from the environment set just above.
  SmbShareBackend backend;
  BBError denied = ErrorOf([&] { backend.Open(Unc("SECURE", "U"), OpenMode::kReadWrite); });
  EXPECT_EQ(denied.number(), kErrPermissionDenied);
  EXPECT_NE(denied.description().find("as user smbtest"), std::string::npos)
      << denied.description();
  EXPECT_EQ(denied.description().find("WrongPass99"), std::string::npos);
  // Once the backend has held a password, the process is no longer dumpable.
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);

  ::setenv(kSmbUserVariable, "smbtest%Secret123", 1);
  // The same backend picks up the changed variable and now logs on.
  EXPECT_TRUE(backend.Stat(Unc("SECURE")));
  ::unsetenv(kSmbUserVariable);
}

// Names are Windows-1252 in share paths and UTF-8 on the wire.
TEST_F(SmbBackendTest, NamesOutsideAsciiAreFoundAndListed) {
  Spill(Local("KELDLNK",
              "PR\xC3\x9C"
              "F"),
        "umlaut");
  // The share path carries the single-byte Windows-1252 form of the name, while the server's disk
  // holds its two-byte UTF-8 form. Opening and listing both go through that conversion.
  auto file = backend_->Open(Unc("KELDLNK",
                                 "PR\xDC"
                                 "F"),
                             OpenMode::kExisting);
  char bytes[6] = {};
  EXPECT_EQ(file->ReadAt(0, sizeof bytes, bytes), 6u);
  EXPECT_EQ(std::string(bytes, 6), "umlaut");
  const auto names = backend_->List(Unc("KELDLNK"));
  EXPECT_NE(std::find(names.begin(), names.end(),
                      "PR\xDC"
                      "F"),
            names.end());

  // A new file created under a Windows-1252 name appears on disk under its UTF-8 name.
  backend_->Open(Unc("KELDLNK", "M\xC4RZ"), OpenMode::kReadWrite)->WriteAt(0, "m", 1);
  EXPECT_EQ(Slurp(Local("KELDLNK", "M\xC3\x84RZ")), "m");
}

// Credentials through the environment: a credentials file that others may read is refused, the
// same file private works.
TEST_F(SmbBackendTest, CredentialsFileFromTheEnvironment) {
  if (!server_->has_user()) GTEST_SKIP() << "user " << SambaServer::kUser << " could not be made";
  char pattern[] = "/tmp/brimvale-cred-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path file = fs::path(pattern) / "creds";
  Spill(file, "username = smbtest\npassword = Secret123\n");
  ::setenv(kSmbCredentialsVariable, file.c_str(), 1);
  SmbShareBackend backend;  // reads the environment at each call

  ::chmod(file.c_str(), 0644);
  // While the credentials file is readable by others, the open is refused with permission denied,
  // and Stat finds nothing.
  BBError refused = ErrorOf([&] { backend.Open(Unc("SECURE", "C"), OpenMode::kReadWrite); });
  EXPECT_EQ(refused.number(), kErrPermissionDenied);
  EXPECT_NE(refused.description().find("may be read by other users"), std::string::npos)
      << refused.description();
  EXPECT_FALSE(backend.Stat(Unc("SECURE")));

  ::chmod(file.c_str(), 0600);
  // After chmod 0600, the same backend logs on without being rebuilt.
  EXPECT_TRUE(backend.Stat(Unc("SECURE")));
  backend.Open(Unc("SECURE", "C"), OpenMode::kReadWrite)->WriteAt(0, "c", 1);
  EXPECT_EQ(Slurp(Local("SECURE", "C")), "c");

  // The port from BRIMVALE_SMB_PORT when the server name carries none.
  ::unsetenv(kSmbCredentialsVariable);
  ::setenv(kSmbPortVariable, std::to_string(server_->port()).c_str(), 1);
  // The server name has no port, so reaching the test server depends on the port variable alone.
  EXPECT_EQ(backend.VolumeName("\\\\127.0.0.1\\KELDLNK\\"), "KELDLNK");
  ::unsetenv(kSmbPortVariable);
  fs::remove_all(pattern);
}

// The server keeps a file it has open: a handle reads on after the file is removed, while new
// opens and stats no longer find it.
TEST_F(SmbBackendTest, FileRemovedBetweenTwoReads) {
  Spill(Local("KELDLNK", "GONE"), "0123456789");
  auto file = backend_->Open(Unc("KELDLNK", "GONE"), OpenMode::kExisting);
  char buffer[4] = {};
  ASSERT_EQ(file->ReadAt(0, 4, buffer), 4u);
  fs::remove(Local("KELDLNK", "GONE"));

  // The open handle still reads bytes 6 to 9 after the removal. A new open, Stat and OpenText no
  // longer find the file.
  EXPECT_EQ(file->ReadAt(6, 4, buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_FALSE(backend_->Stat(Unc("KELDLNK", "GONE")));
  EXPECT_EQ(ErrorOf([&] { backend_->Open(Unc("KELDLNK", "GONE"), OpenMode::kExisting); }).number(),
            53);
  EXPECT_FALSE(backend_->OpenText(Unc("KELDLNK", "GONE")));
}

// One context per server: repeated opens on two shares reuse it and open no new sockets.
TEST_F(SmbBackendTest, ConnectionIsMadeOncePerServer) {
  Spill(Local("KELDLNK", "A"), "a");
  Spill(Local("CATCON", "B"), "b");
  char byte;
  // The first open on each share sets up what the backend keeps, and the socket count taken after
  // it is the baseline.
  backend_->Open(Unc("KELDLNK", "A"), OpenMode::kExisting)->ReadAt(0, 1, &byte);
  backend_->Open(Unc("CATCON", "B"), OpenMode::kExisting)->ReadAt(0, 1, &byte);
  const int sockets = SocketCount();
  for (int i = 0; i < 20; ++i) {
    backend_->Open(Unc("KELDLNK", "A"), OpenMode::kExisting)->ReadAt(0, 1, &byte);
    backend_->Open(Unc("CATCON", "B"), OpenMode::kExisting)->ReadAt(0, 1, &byte);
    ASSERT_TRUE(backend_->Stat(Unc("KELDLNK", "A")));
  }
  // Forty more opens and twenty stats on the same server add no sockets.
  EXPECT_EQ(SocketCount(), sockets);
  // Both shares are on one server, so the backend holds a single connection.
  EXPECT_EQ(backend_->ConnectionCount(), 1u);
}

// The platform sends share paths over SMB while no share root is given, to the mapping otherwise.
TEST_F(SmbBackendTest, PlatformUsesSmbOnlyWithoutAShareRoot) {
  Spill(Local("KELDLNK", "ONLYSMB"), "s");
  // The share root variable is saved and put back at the end, because the platform reads it and
  // other tests may depend on it.
  const char* old = ::getenv(kShareRootVariable);
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::unsetenv(kShareRootVariable);

  LinuxPlatform platform;
  // The SMB backend serves share paths only while neither an explicit root nor the variable is
  // set.
  platform.SetUnmappedShareBackend(std::make_unique<SmbShareBackend>(Settings()));
  EXPECT_TRUE(platform.Stat(Unc("KELDLNK", "ONLYSMB")));
  EXPECT_EQ(platform.VolumeName(Unc("KELDLNK")), "KELDLNK");
  // An explicit root sends share paths to the local mapping. The root does not exist, so the file
  // is missing.
  platform.SetShareRoot("/nonexistent-root");
  EXPECT_FALSE(platform.Stat(Unc("KELDLNK", "ONLYSMB")));
  // Clearing the explicit root lets the variable decide. Set to the same root, it sends paths to
  // the mapping again.
  platform.SetShareRoot(std::nullopt);
  ::setenv(kShareRootVariable, "/nonexistent-root", 1);
  EXPECT_FALSE(platform.Stat(Unc("KELDLNK", "ONLYSMB")));
  ::unsetenv(kShareRootVariable);
  // With neither root set, share paths go over SMB again.
  EXPECT_TRUE(platform.Stat(Unc("KELDLNK", "ONLYSMB")));
  if (saved) ::setenv(kShareRootVariable, saved->c_str(), 1);
}

#else

// Builds without the SMB client still report the suite, as one skipped test.
TEST(SmbBackendTest, NotBuilt) {
  GTEST_SKIP() << "this build has no SMB client (libsmbclient was not found)";
}

#endif  // BRIMVALE_HAVE_SMB

}  // namespace
}  // namespace brimvale
