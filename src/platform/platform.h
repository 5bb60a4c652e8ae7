#ifndef BRIMVALE_PLATFORM_PLATFORM_H_
#define BRIMVALE_PLATFORM_PLATFORM_H_

// The operating-system surface of the program, in one abstract class. The data layer reaches files,
// the configuration file, the environment and the user only through this interface, so other
// backends (a direct SMB client, Windows, an in-memory or fault-injecting wrapper for tests) fit
// behind it.
//
// Paths. A path that starts with two backslashes is a share path "\\server\share\rest" and is kept
// in that form everywhere above this layer; the implementation maps it to its backend at the I/O
// boundary. Any other path is a local file-system path (the temporary directory, the log).
// A share path with an empty server or share name, or with a "." or ".." component, is never
// reachable: every call treats it as missing (open and copy raise, Stat reports nothing).
//
// Failures. Calls that "raise" throw BBError with a platform error number (53 file not found,
// 76 path not found (the file's folder does not exist), 70 permission denied, 75 path/file access
// error, 57 device I/O error ...), the source given in the call's comment and a description
// naming the path.

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {

// Receives critical messages (text, title): the window shows a dialog, tests record them.
using CriticalMessageHook = std::function<void(const std::string&, const std::string&)>;

struct FileAttributes {
  bool directory = false;
  bool hidden = false;  // a name starting with "." on POSIX file systems
  bool system = false;
  bool read_only = false;
};

// A file's attributes and length as its open found them.
struct OpenStatus {
  FileAttributes attributes;
  uint64_t length = 0;
};

// Which file an open reaches, as its file system numbers files: device and inode on POSIX, volume
// serial and file index on Windows, the server's numbers over SMB.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// How much of `want` bytes to ask for at offset of a file read through to its end: no more than
// the length its open found, where it found one (over a network, a read that runs into the end of
// the file costs a second round trip to learn that it ended).
inline size_t ReadableAt(const std::optional<OpenStatus>& opened, uint64_t offset, size_t want) {
  if (!opened) return want;
  const uint64_t left = opened->length > offset ? opened->length - offset : 0;
  return left < want ? static_cast<size_t>(left) : want;
}

// An open file with byte-addressed access. Owned by exactly one object; closed on destruction.
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;

  // Reads up to n bytes at offset into buf. Returns the number of bytes read: fewer than n only at
  // the end of the file. Raises on an I/O error.
  virtual size_t ReadAt(uint64_t offset, size_t n, char* buf) = 0;

  // Writes n bytes at offset, extending the file as needed. Raises on failure.
  virtual void WriteAt(uint64_t offset, const char* data, size_t n) = 0;

  // Current length in bytes. Raises on failure.
  virtual uint64_t Size() = 0;

  // What the open learnt of the file on the way, without a further call to the file system:
  // nothing when it learnt nothing (then Platform::Stat and Size tell). Over a network every
  // separate query is a round trip.
  virtual std::optional<OpenStatus> StatusAtOpen() { return std::nullopt; }

  // The file's identity, or nothing where the backend cannot tell. Two files of one backend open
  // at the same time with equal identities are one file, whatever path each was opened by (two
  // spellings of it, a link). Different identities do not prove two files: a server reached by
  // name and by address may number one file apart. May ask the file system (a round trip over a
  // network): ask once per open. Never raises.
  virtual std::optional<FileIdentity> Identity() { return std::nullopt; }
};

// A text file read line by line (the terminal map). Lines end at LF; a CR before it is dropped.
class TextReader {
 public:
  virtual ~TextReader() = default;
  virtual bool AtEndOfStream() = 0;
  virtual std::string ReadLine() = 0;

  // Appends the rest of the text to text, line ends and all (the ini reader takes a whole file at
  // once). A read error raises and leaves what was read before it in text.
  virtual void ReadRest(std::string& text) {
    while (!AtEndOfStream()) {
      text += ReadLine();
      text += '\n';
    }
  }
};

// A file that may be read but not written is never opened in a writing mode: the open raises
// (70 "Permission denied"), so that a caller that needs to write learns it at once.
enum class OpenMode {
  kReadWrite,  // binary, read and write, shared, created empty when missing
  kExisting,   // binary, read and write, shared; raises when the file does not exist
  kOutput,     // text output: created, or emptied when it exists
  kReadOnly,   // binary, reading only, shared; raises when the file does not exist; writes raise
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The temporary directory ending in the path separator, or "" when there is none.
  virtual std::string TempPath() = 0;

  // The form of a path with every component as a directory listing names it (identity on file
  // systems without short names).
  virtual std::string LongPathForm(const std::string& path) = 0;

  // Attributes of an existing file or directory; nothing when the path names nothing reachable.
  virtual std::optional<FileAttributes> Stat(const std::string& path) = 0;

  // Names of the entries of a directory (files, directories, hidden and system entries).
  virtual std::vector<std::string> ListDirectory(const std::string& path) = 0;

  // Private-profile reading: the value of key in [section] of the ini file, section and key names
  // compared without regard to case, at most 99 characters, "" when missing.
  virtual std::string ReadIniString(const std::string& file, const std::string& section,
                                    const std::string& key) = 0;

  // This computer's network name.
  virtual std::string ComputerName() = 0;

  // IPv4 address of a dotted-decimal text or a host name: the four address bytes in network order
  // read as a little-endian integer (first octet least significant); -1 when neither works.
  virtual int32_t HostAddress(const std::string& name) = 0;

  // The index-th (1-based) environment string "NAME=value" in the process's own order; "" past the
  // last one. And one variable by name ("" when unset).
  virtual std::string EnvironmentString(int32_t index) = 0;
  virtual std::string Environment(const std::string& name) = 0;

  // Opens a file; raises (source "Open") when it cannot be opened.
  virtual std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) = 0;

  // Opens a text file for reading; nullptr when it cannot be opened.
  virtual std::unique_ptr<TextReader> OpenText(const std::string& path) = 0;

  // Copies a file, replacing the target. Raises (source "FileCopy") on failure.
  virtual void CopyFile(const std::string& from, const std::string& to) = 0;

  // Volume query of a share root "\\server\share\": the volume name when the root answers,
  // nothing when it does not.
  virtual std::optional<std::string> VolumeName(const std::string& root) = 0;

  // Why a local file may not be trusted as the user's own configuration: "" when it may (it is
  // missing, or only its user and the system can change it, and the same holds for its folder),
  // else the reason in words ("it belongs to another user", ...). Never raises.
  virtual std::string UntrustedReason(const std::string& path) = 0;

  // A modal critical message with an OK button. Where it appears is the program's choice: the
  // window shows a dialog, the headless mode writes to stderr, tests record it.
  virtual void CriticalMessage(const std::string& text, const std::string& title) = 0;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_PLATFORM_H_
