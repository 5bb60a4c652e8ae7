#ifndef BRIMVALE_HOSTBUILDER_HOST_BUILDER_H_
#define BRIMVALE_HOSTBUILDER_HOST_BUILDER_H_

// Writes a host's share tree in code: the links file, directory files with their data files and
// the logical files placed in them, the terminal map and the catalog configuration. Tests, the demo
// host and the benchmarks make every fixture this way.
//
// The tree is laid out as the platform maps share paths: "\\server\share\rest" lives at
// root/server/share/rest, or, for a host in memory, in a MemoryShareBackend's tree.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/memory_share_backend.h"

namespace brimvale::hostbuilder {

// Text cut or padded with pad to exactly width bytes.
std::string Fixed(std::string_view text, size_t width, char pad = ' ');

// Big-endian bytes of value, the low width bytes (as the field codec writes them).
std::string BigEndian(int64_t value, size_t width);

// One 160-byte links record.
std::string LinksRecord(std::string_view link_file, std::string_view resolution_file);

// A logical file as a directory entry describes it.
struct LogicalFileEntry {
  std::string name;      // up to 10 bytes; padded with NULs
  char type = 'L';       // 'L' direct, 'I' index, anything else plain
  int32_t position = 0;  // first block inside the data file
  int32_t record_length = 0;
  int32_t last_record = 0;
  int32_t flags = 0;  // stored as "C" at entry positions 7-8 (inside the name field)
};

// One 32-byte directory entry.
std::string DirectoryEntry(const LogicalFileEntry& file);

class HostBuilder;

// A directory file and its data file ("...12" -> "...DB"), built in memory and written by Write().
class DataFileBuilder {
 public:
  DataFileBuilder(HostBuilder* host, std::string resolution);

  // Adds a directory entry. Entries are written in the order added.
  DataFileBuilder& AddLogical(const LogicalFileEntry& file);
  // Adds raw entry bytes (damaged or hostile entries for tests).
  DataFileBuilder& AddRawEntry(const std::string& bytes);

  // Places bytes at a byte offset of the data file, growing it with zero bytes.
  DataFileBuilder& Place(uint64_t offset, const std::string& bytes);
  // Adds the entry and places bytes (the logical file from its record zero on) at its position.
  DataFileBuilder& PlaceLogical(const LogicalFileEntry& file, const std::string& bytes);
  // Record number of a logical file already added: offset record * record_length + position * 512.
  DataFileBuilder& PutRecord(const std::string& logical, int32_t record, const std::string& bytes);

  const LogicalFileEntry& Entry(const std::string& logical) const;
  const std::string& resolution() const { return resolution_; }
  std::string directory_share_path() const;  // "\\server\KELDLNK\D1\FILE12"
  std::string data_share_path() const;       // "\\server\KELDLNK\D1\FILEDB"
  std::string& data() { return data_; }

  // Writes both files. Can be called again after further changes.
  void Write();

 private:
  HostBuilder* host_;
  std::string resolution_;
  std::vector<LogicalFileEntry> entries_;
  std::string directory_;
  std::string data_;
};

class HostBuilder {
 public:
  HostBuilder(std::filesystem::path share_root, std::string server);
  // A host in memory: every file goes into the tree that `shares` is a handle on.
  HostBuilder(MemoryShareBackend shares, std::string server);

  const std::filesystem::path& root() const { return root_; }
  const std::string& server() const { return server_; }
  bool in_memory() const { return memory_.has_value(); }

  // Local path of a share path of this tree (a host on disk only; throws for one in memory).
  std::filesystem::path LocalPath(const std::string& share_path) const;
  // Local directory of a share on this server, created (in memory: created, and "" returned).
  std::filesystem::path ShareDir(const std::string& share) const;

  // Writes a whole file at a share path of this host, creating its directories.
  void WriteSharePath(const std::string& share_path, const std::string& bytes) const;

  // Writes bytes to "\\server\<share>\<rel>" (rel with backslashes), creating directories.
  void WriteFile(const std::string& share, const std::string& rel, const std::string& bytes) const;
  std::string ReadFile(const std::string& share, const std::string& rel) const;

  // LINKSFILE at the root of KELDLNK from (name, resolution) pairs.
  void WriteLinksFile(const std::vector<std::pair<std::string, std::string>>& links) const;
  // Terminal map at the root of KELDLNK, lines joined with line feeds.
  void WriteTtymap(const std::vector<std::string>& lines) const;
  // Creates the CATCON share directory.
  void MakeCatalogShare() const;

  // A directory file on KELDLNK named by a resolution such as "D1:FILE12".
  DataFileBuilder& DataFile(const std::string& resolution);

 private:
  std::filesystem::path root_;
  std::string server_;
  mutable std::optional<MemoryShareBackend> memory_;
  std::map<std::string, std::unique_ptr<DataFileBuilder>> data_files_;
};

// The keys of a typical catalog configuration: Server, DataShare KELDLNK, CatalogShare, Directory,
// TerminalID 7, CustomerNumber 42.
std::vector<std::pair<std::string, std::string>> CatalogKeys(const std::string& server = "host1",
                                                             const std::string& directory = "D1",
                                                             const std::string& catalog = "CATCON");

// The text of a qVXCatalog.ini: section [eK-Morva] and the given keys in order.
std::string CatalogIniText(const std::vector<std::pair<std::string, std::string>>& keys);

// Writes qVXCatalog.ini (CatalogIniText) into dir.
void WriteCatalogIni(const std::filesystem::path& dir,
                     const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace brimvale::hostbuilder

#endif  // BRIMVALE_HOSTBUILDER_HOST_BUILDER_H_
