#include "platform/smb/smb_share_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

// The library's header ends its own extern "C" block early; without this the credential and
// thread functions get C++ linkage.
extern "C" {
#include <libsmbclient.h>
}

#include "platform/cp1252.h"
#include "platform/error.h"
#include "platform/file_line_reader.h"
#include "platform/posix/posix_file.h"
#include "platform/share_path.h"

namespace brimvale {

namespace {

constexpr uint64_t kUnknownPosition = ~uint64_t{0};
constexpr size_t kChunk = 65536;

bool IsConnectionFailure(int error) {
  switch (error) {
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENOTCONN:
    case EADDRNOTAVAIL:
      return true;
    default:
      return false;
  }
}

// The library shows the DOS attributes of a file as execute bits: archive as owner, system as
// group and hidden as others; read-only as a missing owner write bit. Directories report hidden
// and system as false: the library folds those bits into their mode where they cannot be told
// apart.
FileAttributes AttributesOf(const struct stat& st) {
  FileAttributes attributes;
  attributes.directory = S_ISDIR(st.st_mode);
  attributes.read_only = (st.st_mode & S_IWUSR) == 0;
  if (!attributes.directory) {
    attributes.system = (st.st_mode & S_IXGRP) != 0;
    attributes.hidden = (st.st_mode & S_IXOTH) != 0;
  }
  return attributes;
}

// The library logs through a process-wide hook; its messages are not the program's to show.
void DiscardLog(void*, int, const char*) {}

}  // namespace

// One library context: one server (host and port) with one set of settings.
class SmbConnection {
 public:
  SmbConnection(SmbEndpoint endpoint, std::shared_ptr<const SmbSettings> settings)
      : endpoint_(std::move(endpoint)), settings_(std::move(settings)) {}

  ~SmbConnection() {
    if (context_ != nullptr) smbc_free_context(context_, 1);
  }

  SmbConnection(const SmbConnection&) = delete;
  SmbConnection& operator=(const SmbConnection&) = delete;

  const SmbEndpoint& endpoint() const { return endpoint_; }
  const SmbSettings& settings() const { return *settings_; }

  // The context, made on first use. nullptr with errno set when the library cannot make one.
  SMBCCTX* Context() {
    if (context_ != nullptr) return context_;
    SMBCCTX* context = smbc_new_context();
    if (context == nullptr) return nullptr;
    smbc_setDebug(context, 0);
    smbc_setLogCallback(context, nullptr, DiscardLog);
    smbc_setTimeout(context, settings_->timeout_ms);
    smbc_setOptionUserData(context, this);
    smbc_setFunctionAuthDataWithContext(context, &SmbConnection::Authenticate);
    // A refused user logon must fail, not go on as an anonymous session that reads guest shares:
    // what is then reached with the guest's rights would pass for the user's.
    if (settings_->credentials) smbc_setOptionNoAutoAnonymousLogin(context, 1);
    if (settings_->kerberos) {
      // Uses the ticket cache; falls back to the password (or guest) when Kerberos fails.
      smbc_setOptionUseKerberos(context, 1);
      smbc_setOptionFallbackAfterKerberos(context, 1);
      smbc_setOptionUseCCache(context, 1);
    }
    if (smbc_init_context(context) == nullptr) {
      int saved = errno;
      smbc_free_context(context, 0);
      errno = saved != 0 ? saved : ENOMEM;
      return nullptr;
    }
    context_ = context;
    return context_;
  }

  // Who logs on, for error descriptions: never the password.
  std::string Who() const {
    if (!settings_->credentials) return "as a guest";
    const SmbCredentials& c = *settings_->credentials;
    return "as user " + (c.domain.empty() ? std::string() : c.domain + "\\") + c.user;
  }

  std::string ServerName() const {
    return endpoint_.host + (endpoint_.port != 0 ? ":" + std::to_string(endpoint_.port) : "");
  }

 private:
  static void Authenticate(SMBCCTX* context, const char* server, const char*, char* workgroup,
                           int workgroup_size, char* user, int user_size, char* password,
                           int password_size) {
    auto* self = static_cast<SmbConnection*>(smbc_getOptionUserData(context));
    if (self == nullptr || !self->settings_->credentials ||
        !CredentialsGoTo(server != nullptr ? server : "", self->endpoint_.host)) {
      // Guest: the library's default user with no password; the server maps it to its guest.
      if (password_size > 0) password[0] = '\0';
      return;
    }
    const SmbCredentials& c = *self->settings_->credentials;
    if (!c.domain.empty() && workgroup_size > 0) {
      std::snprintf(workgroup, static_cast<size_t>(workgroup_size), "%s", c.domain.c_str());
    }
    if (user_size > 0) std::snprintf(user, static_cast<size_t>(user_size), "%s", c.user.c_str());
    if (password_size > 0) {
      std::snprintf(password, static_cast<size_t>(password_size), "%s", c.password.c_str());
    }
  }

  SmbEndpoint endpoint_;
  std::shared_ptr<const SmbSettings> settings_;
  SMBCCTX* context_ = nullptr;
};

struct SmbShareBackend::Target {
  std::shared_ptr<SmbConnection> connection;
  SharePath path;
  std::string url;
  std::string root_url;  // the share's root
};

namespace {

// Raises for a failed call: the platform's number for errno, the path as the caller named it,
// and why, when the errno alone does not tell.
[[noreturn]] void RaiseSmb(int error, const std::string& source, const std::string& unc,
                           const std::string& reason) {
  int32_t number = ErrnoToNumber(error);
  std::string description = StandardDescription(number) + ": " + unc;
  if (!reason.empty()) description += " (" + reason + ")";
  Raise(number, source, description);
}

class SmbFile : public RandomAccessFile {
 public:
  SmbFile(std::shared_ptr<SmbConnection> connection, SMBCFILE* file, bool writable,
          std::string shown)
      : connection_(std::move(connection)),
        file_(file),
        writable_(writable),
        shown_(std::move(shown)) {}

  // What the open's own status query found (the directory test asks it anyway).
  void SetStatus(const struct stat& st) {
    status_ = OpenStatus{AttributesOf(st), static_cast<uint64_t>(std::max<off_t>(st.st_size, 0))};
    // The library's device stands for the server and share as this connection named them, and
    // its inode for the server's own number of the file; a file without a number has none.
    if (st.st_ino != 0) {
      identity_ = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    }
  }
  std::optional<OpenStatus> StatusAtOpen() override { return status_; }
  std::optional<FileIdentity> Identity() override { return identity_; }

  ~SmbFile() override {
    SMBCCTX* context = connection_->Context();
    if (context != nullptr) smbc_getFunctionClose(context)(context, file_);
  }

  SmbFile(const SmbFile&) = delete;
  SmbFile& operator=(const SmbFile&) = delete;

  size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
    SMBCCTX* context = connection_->Context();
    if (n == 0) return 0;
    SeekTo(context, offset, "Read");
    auto read = smbc_getFunctionRead(context);
    size_t done = 0;
    while (done < n) {
      ssize_t got = read(context, file_, buf + done, n - done);
      if (got < 0) Fail(errno, "Read");
      done += static_cast<size_t>(got);
      position_ += static_cast<uint64_t>(got);
      // The library reads the whole count unless the file ends first: a short read is the end,
      // and asking again would only cost a round trip to hear it.
      if (got == 0 || done < n) break;
    }
    return done;
  }

  void WriteAt(uint64_t offset, const char* data, size_t n) override {
    if (!writable_) RaiseErrno(EACCES, "Write", shown_);
    if (n == 0) return;
    SMBCCTX* context = connection_->Context();
    SeekTo(context, offset, "Write");
    auto write = smbc_getFunctionWrite(context);
    size_t done = 0;
    while (done < n) {
      ssize_t put = write(context, file_, data + done, n - done);
      if (put < 0) Fail(errno, "Write");
      if (put == 0) Fail(EIO, "Write");
      done += static_cast<size_t>(put);
      position_ += static_cast<uint64_t>(put);
    }
  }

  uint64_t Size() override {
    SMBCCTX* context = connection_->Context();
    struct stat st {};
    if (smbc_getFunctionFstat(context)(context, file_, &st) != 0) Fail(errno, "FileLength");
    return static_cast<uint64_t>(st.st_size);
  }

 private:
  // The library has no positioned read or write: it keeps one offset per open file. Seek only
  // when the wanted offset differs from where the last transfer ended.
  void SeekTo(SMBCCTX* context, uint64_t offset, const char* source) {
    if (offset == position_) return;
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
      RaiseErrno(EINVAL, source, shown_);
    }
    auto wanted = static_cast<off_t>(offset);
    if (smbc_getFunctionLseek(context)(context, file_, wanted, SEEK_SET) != wanted) {
      Fail(errno, source);
    }
    position_ = offset;
  }

  [[noreturn]] void Fail(int error, const char* source) {
    position_ = kUnknownPosition;  // the library's offset is unknown after a failed transfer
    if (IsConnectionFailure(error)) {
      // The file was open, so the server answered before: a lost connection is a device error.
      Raise(kErrDeviceIo, source,
            StandardDescription(kErrDeviceIo) + ": " + shown_ + " (connection to " +
                connection_->ServerName() + " lost: " + std::strerror(error) + ")");
    }
    RaiseSmb(error, source, shown_, std::string());
  }

  std::shared_ptr<SmbConnection> connection_;
  SMBCFILE* file_;
  bool writable_;
  std::string shown_;
  uint64_t position_ = 0;  // where the library's offset stands
  std::optional<OpenStatus> status_;
  std::optional<FileIdentity> identity_;
};

// Why a call on a share failed, and whether the server or share itself is the cause: asks for the
// share's root once more on the same connection.
struct Diagnosis {
  int error;
  std::string reason;
};

Diagnosis Diagnose(SmbConnection& connection, SMBCCTX* context, const std::string& root_url,
                   const std::string& share, int error) {
  if (!connection.settings().credentials_error.empty()) {
    return {EACCES, connection.settings().credentials_error};
  }
  if (IsConnectionFailure(error)) {
    return {ENOENT,
            "server " + connection.ServerName() + " does not answer: " + std::strerror(error)};
  }
  if (error == EINVAL && context != nullptr) {
    struct stat st {};
    if (smbc_getFunctionStat(context)(context, root_url.c_str(), &st) != 0 && errno == EINVAL) {
      return {ENOENT, "server " + connection.ServerName() + " cannot be found"};
    }
  }
  if (error == EACCES && context != nullptr) {
    struct stat st {};
    if (smbc_getFunctionStat(context)(context, root_url.c_str(), &st) != 0 &&
        (errno == EACCES || errno == EPERM)) {
      return {EACCES, "server " + connection.ServerName() + " refused the logon to share " + share +
                          " " + connection.Who()};
    }
  }
  if (error == ENOENT && context != nullptr) {
    struct stat st {};
    if (smbc_getFunctionStat(context)(context, root_url.c_str(), &st) != 0 && errno == ENOENT) {
      return {ENOENT, "share " + share + " not found on " + connection.ServerName()};
    }
  }
  return {error, std::string()};
}

// Whether the folder that would hold the file at url is missing (or is not a folder).
bool FolderMissing(SMBCCTX* context, const std::string& url) {
  const std::string folder = url.substr(0, url.rfind('/'));
  struct stat st {};
  return smbc_getFunctionStat(context)(context, folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

SmbShareBackend::SmbShareBackend(std::optional<SmbSettings> settings)
    : fixed_settings_(std::move(settings)) {}

SmbShareBackend::~SmbShareBackend() = default;

std::optional<SmbShareBackend::Target> SmbShareBackend::Resolve(const std::string& unc) {
  auto parsed = ParseSharePath(unc);
  if (!parsed) return std::nullopt;
  std::shared_ptr<const SmbSettings> settings =
      fixed_settings_ ? std::shared_ptr<const SmbSettings>(&*fixed_settings_, [](auto*) {})
                      : environment_.Now();
  auto endpoint = ParseSmbServer(parsed->server, settings->port);
  if (!endpoint) return std::nullopt;

  std::shared_ptr<SmbConnection> connection;
  for (const auto& existing : connections_) {
    if (existing->endpoint().host == endpoint->host &&
        existing->endpoint().port == endpoint->port && existing->settings() == *settings) {
      connection = existing;
      break;
    }
  }
  if (!connection) {
    connection = std::make_shared<SmbConnection>(*endpoint, std::move(settings));
    connections_.push_back(connection);
  }
  Target target;
  target.connection = std::move(connection);
  target.url = SmbUrl(*endpoint, *parsed);
  SharePath root = *parsed;
  root.rest.clear();
  target.root_url = SmbUrl(*endpoint, root);
  target.path = std::move(*parsed);
  return target;
}

std::optional<std::string> SmbShareBackend::VolumeName(const std::string& unc_root) {
  auto parsed = ParseSharePath(unc_root);
  if (!parsed || !parsed->rest.empty()) return std::nullopt;
  auto target = Resolve(unc_root);
  if (!target || !target->connection->settings().credentials_error.empty()) return std::nullopt;
  SMBCCTX* context = target->connection->Context();
  if (context == nullptr) return std::nullopt;
  // The root opened as a file: a share that answers refuses it as a directory, in one request
  // on a connected share where a status query takes three.
  SMBCFILE* file = smbc_getFunctionOpen(context)(context, target->root_url.c_str(), O_RDONLY, 0);
  if (file != nullptr) {
    smbc_getFunctionClose(context)(context, file);
    return std::nullopt;
  }
  if (errno != EISDIR) return std::nullopt;
  return parsed->share;
}

std::optional<FileAttributes> SmbShareBackend::Stat(const std::string& unc) {
  auto target = Resolve(unc);
  if (!target || !target->connection->settings().credentials_error.empty()) return std::nullopt;
  SMBCCTX* context = target->connection->Context();
  if (context == nullptr) return std::nullopt;
  struct stat st {};
  if (smbc_getFunctionStat(context)(context, target->url.c_str(), &st) != 0) return std::nullopt;
  return AttributesOf(st);
}

int SmbShareBackend::StatErrno(const std::string& unc) {
  auto target = Resolve(unc);
  if (!target) return ENOENT;
  if (!target->connection->settings().credentials_error.empty()) return EACCES;
  SMBCCTX* context = target->connection->Context();
  if (context == nullptr) return errno != 0 ? errno : ENOMEM;
  struct stat st {};
  if (smbc_getFunctionStat(context)(context, target->url.c_str(), &st) != 0) {
    return errno != 0 ? errno : EIO;
  }
  return 0;
}

int SmbShareBackend::CreateAndRemove(const std::string& unc) {
  auto target = Resolve(unc);
  if (!target || target->path.rest.empty()) return ENOENT;
  if (!target->connection->settings().credentials_error.empty()) return EACCES;
  SMBCCTX* context = target->connection->Context();
  if (context == nullptr) return errno != 0 ? errno : ENOMEM;
  SMBCFILE* file =
      smbc_getFunctionOpen(context)(context, target->url.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  if (file == nullptr) return errno != 0 ? errno : EIO;
  smbc_getFunctionClose(context)(context, file);
  if (smbc_getFunctionUnlink(context)(context, target->url.c_str()) != 0) {
    return errno != 0 ? errno : EIO;
  }
  return 0;
}

std::unique_ptr<RandomAccessFile> SmbShareBackend::Open(const std::string& unc, OpenMode mode) {
  // A file that may only be read is refused in the writing modes (70), as with local files.
  int flags = mode != OpenMode::kReadOnly ? O_RDWR : O_RDONLY;
  if (mode == OpenMode::kReadWrite) flags |= O_CREAT;
  if (mode == OpenMode::kOutput) flags |= O_CREAT | O_TRUNC;
  return OpenWith(unc, flags, "Open");
}

std::unique_ptr<RandomAccessFile> SmbShareBackend::OpenWith(const std::string& unc, int flags,
                                                            const char* source, bool status) {
  auto target = Resolve(unc);
  if (!target) RaiseErrno(ENOENT, source, unc);
  SmbConnection& connection = *target->connection;
  if (!connection.settings().credentials_error.empty()) {
    RaiseSmb(EACCES, source, unc, connection.settings().credentials_error);
  }
  SMBCCTX* context = connection.Context();
  if (context == nullptr) {
    RaiseSmb(ENOENT, source, unc, std::string("SMB client cannot start: ") + std::strerror(errno));
  }

  const bool writable = (flags & O_ACCMODE) != O_RDONLY;
  SMBCFILE* file = smbc_getFunctionOpen(context)(context, target->url.c_str(), flags, 0666);
  if (file == nullptr) {
    if ((flags & O_EXCL) != 0 && errno == EEXIST) return nullptr;
    Diagnosis why = Diagnose(connection, context, target->root_url, target->path.share, errno);
    if ((why.error == ENOENT || why.error == ENOTDIR) && why.reason.empty() &&
        FolderMissing(context, target->url)) {
      RaisePathNotFound(source, unc);
    }
    RaiseSmb(why.error, source, unc, why.reason);
  }
  auto result = std::make_unique<SmbFile>(target->connection, file, writable, unc);
  if (!status) return result;
  struct stat st {};
  if (smbc_getFunctionFstat(context)(context, file, &st) == 0) {
    if (S_ISDIR(st.st_mode)) RaiseErrno(EISDIR, source, unc);
    result->SetStatus(st);
  }
  return result;
}

std::unique_ptr<TextReader> SmbShareBackend::OpenText(const std::string& unc) {
  auto target = Resolve(unc);
  if (!target || !target->connection->settings().credentials_error.empty()) return nullptr;
  SMBCCTX* context = target->connection->Context();
  if (context == nullptr) return nullptr;
  SMBCFILE* file = smbc_getFunctionOpen(context)(context, target->url.c_str(), O_RDONLY, 0);
  if (file == nullptr) return nullptr;
  auto handle = std::make_unique<SmbFile>(target->connection, file, false, unc);
  struct stat st {};
  if (smbc_getFunctionFstat(context)(context, file, &st) != 0 || S_ISDIR(st.st_mode)) {
    return nullptr;
  }
  handle->SetStatus(st);  // the reader then reads the map in one piece
  return MakeFileLineReader(std::move(handle));
}

std::vector<std::string> SmbShareBackend::List(const std::string& unc) {
  std::vector<std::string> names;
  auto target = Resolve(unc);
  if (!target || !target->connection->settings().credentials_error.empty()) return names;
  SMBCCTX* context = target->connection->Context();
  if (context == nullptr) return names;
  SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, target->url.c_str());
  if (dir == nullptr) return names;
  auto readdir = smbc_getFunctionReaddir(context);
  while (const smbc_dirent* entry = readdir(context, dir)) {
    if (entry->smbc_type != SMBC_FILE && entry->smbc_type != SMBC_DIR &&
        entry->smbc_type != SMBC_LINK) {
      continue;
    }
    // The library gives UTF-8; a name the code page cannot hold cannot be opened by its
    // Windows-1252 spelling either, so it is left out.
    bool lossy = false;
    std::string name = Utf8ToCp1252(entry->name, &lossy);
    if (!lossy && name != "." && name != "..") names.push_back(std::move(name));
  }
  smbc_getFunctionClosedir(context)(context, dir);
  return names;
}

void SmbShareBackend::CopyFromLocal(const std::string& local, const std::string& unc) {
  UniqueFd in(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) RaiseErrno(errno, "FileCopy", local);
  struct stat local_st {};
  if (::fstat(in.get(), &local_st) == 0 && S_ISDIR(local_st.st_mode)) {
    RaiseErrno(EISDIR, "FileCopy", local);
  }

  auto target = Resolve(unc);
  if (!target || target->path.rest.empty()) RaiseErrno(ENOENT, "FileCopy", unc);
  // The temporary file is a new name, created exclusively: whatever is already there under a name
  // (a file or link someone planted) is passed over, never truncated or written through. Errors
  // name the target, not the temporary file.
  std::unique_ptr<RandomAccessFile> out;
  SharePath temp_path = target->path;
  for (int tries = 0; tries < 16 && !out; ++tries) {
    const std::string temp_unc = CopyTemporaryName(unc);
    temp_path.rest.back() = target->path.rest.back() + temp_unc.substr(unc.size());
    try {
      // A file just created exclusively is known to be new and empty: no status is asked.
      out = OpenWith(temp_unc, O_RDWR | O_CREAT | O_EXCL, "FileCopy", false);
    } catch (const BBError& e) {
      std::string description = e.description();
      size_t at = description.find(temp_unc);
      if (at != std::string::npos) description.replace(at, temp_unc.size(), unc);
      Raise(e.number(), "FileCopy", description);
    }
  }
  if (!out) RaiseErrno(EEXIST, "FileCopy", unc);
  SMBCCTX* context = target->connection->Context();
  const std::string temp_url = SmbUrl(target->connection->endpoint(), temp_path);
  auto discard = [&]() {
    out.reset();
    smbc_getFunctionUnlink(context)(context, temp_url.c_str());
  };

  std::string buffer(kChunk, '\0');
  uint64_t offset = 0;
  while (true) {
    ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int saved = errno;
      discard();
      RaiseErrno(saved, "FileCopy", local);
    }
    if (got == 0) break;
    try {
      out->WriteAt(offset, buffer.data(), static_cast<size_t>(got));
    } catch (const BBError& e) {
      discard();
      Raise(e.number(), "FileCopy", e.description());
    }
    offset += static_cast<uint64_t>(got);
  }
  out.reset();  // closes the temporary file, flushing it on the server
  // The library's rename refuses an existing target and then removes it and renames again:
  // removing it first spares the refused attempt's three requests. A target that is not there
  // is no error; one that cannot be removed makes the rename fail below.
  smbc_getFunctionUnlink(context)(context, target->url.c_str());
  if (smbc_getFunctionRename(context)(context, temp_url.c_str(), context, target->url.c_str()) !=
      0) {
    int saved = errno;
    discard();
    RaiseSmb(saved, "FileCopy", unc, std::string());
  }
}

}  // namespace brimvale
