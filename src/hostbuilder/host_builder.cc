#include "hostbuilder/host_builder.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "codec/host_formats.h"
#include "platform/share_path.h"
#include "state/c_system.h"

namespace brimvale::hostbuilder {

namespace fs = std::filesystem;

std::string Fixed(std::string_view text, size_t width, char pad) {
  std::string out(text.substr(0, width));
  out.resize(width, pad);
  return out;
}

std::string BigEndian(int64_t value, size_t width) {
  std::string out(width, '\0');
  uint64_t bits = static_cast<uint64_t>(value);
  for (size_t i = 0; i < width; ++i) {
    out[width - 1 - i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
  return out;
}

std::string LinksRecord(std::string_view link_file, std::string_view resolution_file) {
  using namespace host_format;
  std::string record(kLinksRecordLength, ' ');
  record.replace(kLinkFilePos - 1, kLinksFieldWidth, Fixed(link_file, kLinksFieldWidth));
  record.replace(kResolutionFilePos - 1, kLinksFieldWidth,
                 Fixed(resolution_file, kLinksFieldWidth));
  return record;
}

std::string DirectoryEntry(const LogicalFileEntry& file) {
  using namespace host_format;
  std::string entry(kEntryLength, '\0');
  entry.replace(kEntryNamePos - 1, kEntryNameWidth, Fixed(file.name, kEntryNameWidth, '\0'));
  if (file.flags != 0) {
    entry.replace(kEntryFlagsPos - 1, kEntryFlagsWidth, BigEndian(file.flags, kEntryFlagsWidth));
  }
  entry.replace(kEntryPositionPos - 1, kEntryPositionWidth,
                BigEndian(file.position, kEntryPositionWidth));
  entry.replace(kEntryRecordLengthPos - 1, kEntryRecordLengthWidth,
                BigEndian(file.record_length, kEntryRecordLengthWidth));
  entry[kEntryTypePos - 1] = file.type;
  entry.replace(kEntryLastRecordPos - 1, kEntryLastRecordWidth,
                BigEndian(file.last_record, kEntryLastRecordWidth));
  return entry;
}

namespace {

void WriteLocal(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("host builder: cannot write " + path.string());
}

std::string Backslashed(std::string text) {
  for (char& c : text) {
    if (c == ':') c = '\\';
  }
  return text;
}

}  // namespace

DataFileBuilder::DataFileBuilder(HostBuilder* host, std::string resolution)
    : host_(host), resolution_(std::move(resolution)) {}

DataFileBuilder& DataFileBuilder::AddLogical(const LogicalFileEntry& file) {
  entries_.push_back(file);
  directory_ += DirectoryEntry(file);
  return *this;
}

DataFileBuilder& DataFileBuilder::AddRawEntry(const std::string& bytes) {
  directory_ += bytes;
  return *this;
}

DataFileBuilder& DataFileBuilder::Place(uint64_t offset, const std::string& bytes) {
  if (data_.size() < offset + bytes.size()) data_.resize(offset + bytes.size(), '\0');
  data_.replace(offset, bytes.size(), bytes);
  return *this;
}

DataFileBuilder& DataFileBuilder::PlaceLogical(const LogicalFileEntry& file,
                                               const std::string& bytes) {
  AddLogical(file);
  return Place(static_cast<uint64_t>(file.position) * host_format::kBlockSize, bytes);
}

const LogicalFileEntry& DataFileBuilder::Entry(const std::string& logical) const {
  for (const auto& file : entries_) {
    if (file.name == logical) return file;
  }
  throw std::runtime_error("host builder: no logical file " + logical);
}

DataFileBuilder& DataFileBuilder::PutRecord(const std::string& logical, int32_t record,
                                            const std::string& bytes) {
  const LogicalFileEntry& file = Entry(logical);
  uint64_t offset = static_cast<uint64_t>(record) * static_cast<uint64_t>(file.record_length) +
                    static_cast<uint64_t>(file.position) * host_format::kBlockSize;
  return Place(offset, bytes);
}

std::string DataFileBuilder::directory_share_path() const {
  return SystemShareRoot(host_->server()) + Backslashed(resolution_);
}

std::string DataFileBuilder::data_share_path() const {
  return host_format::DataFilePath(directory_share_path());
}

void DataFileBuilder::Write() {
  host_->WriteSharePath(directory_share_path(), directory_);
  host_->WriteSharePath(data_share_path(), data_);
}

HostBuilder::HostBuilder(fs::path share_root, std::string server)
    : root_(std::move(share_root)), server_(std::move(server)) {
  fs::create_directories(root_ / server_ / "KELDLNK");
}

HostBuilder::HostBuilder(MemoryShareBackend shares, std::string server)
    : server_(std::move(server)), memory_(std::move(shares)) {
  memory_->MakeDirectory("\\\\" + server_ + "\\KELDLNK");
}

fs::path HostBuilder::LocalPath(const std::string& share_path) const {
  if (memory_) throw std::logic_error("host builder: a host in memory has no local paths");
  auto mapped = MapSharePath(root_.string(), share_path);
  if (!mapped) throw std::runtime_error("host builder: not a reachable share path: " + share_path);
  return fs::path(*mapped);
}

fs::path HostBuilder::ShareDir(const std::string& share) const {
  if (memory_) {
    memory_->MakeDirectory("\\\\" + server_ + "\\" + share);
    return fs::path();
  }
  fs::path dir = root_ / server_ / share;
  fs::create_directories(dir);
  return dir;
}

void HostBuilder::WriteSharePath(const std::string& share_path, const std::string& bytes) const {
  if (memory_) {
    memory_->WriteFile(share_path, bytes);
  } else {
    WriteLocal(LocalPath(share_path), bytes);
  }
}

void HostBuilder::WriteFile(const std::string& share, const std::string& rel,
                            const std::string& bytes) const {
  WriteSharePath("\\\\" + server_ + "\\" + share + "\\" + rel, bytes);
}

std::string HostBuilder::ReadFile(const std::string& share, const std::string& rel) const {
  const std::string share_path = "\\\\" + server_ + "\\" + share + "\\" + rel;
  if (memory_) return memory_->ReadFile(share_path).value_or(std::string());
  std::ifstream in(LocalPath(share_path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void HostBuilder::WriteLinksFile(
    const std::vector<std::pair<std::string, std::string>>& links) const {
  std::string bytes;
  for (const auto& [name, resolution] : links) bytes += LinksRecord(name, resolution);
  WriteFile("KELDLNK", host_format::kLinksFileName, bytes);
}

void HostBuilder::WriteTtymap(const std::vector<std::string>& lines) const {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\n";
  WriteFile("KELDLNK", "ttymap", bytes);
}

void HostBuilder::MakeCatalogShare() const { ShareDir("CATCON"); }

DataFileBuilder& HostBuilder::DataFile(const std::string& resolution) {
  auto& slot = data_files_[resolution];
  if (!slot) slot = std::make_unique<DataFileBuilder>(this, resolution);
  return *slot;
}

std::vector<std::pair<std::string, std::string>> CatalogKeys(const std::string& server,
                                                             const std::string& directory,
                                                             const std::string& catalog) {
  return {{"Server", server},       {"DataShare", "KELDLNK"}, {"CatalogShare", catalog},
          {"Directory", directory}, {"TerminalID", "7"},      {"CustomerNumber", "42"}};
}

std::string CatalogIniText(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string text = "[eK-Morva]\n";
  for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
  return text;
}

void WriteCatalogIni(const fs::path& dir,
                     const std::vector<std::pair<std::string, std::string>>& keys) {
  WriteLocal(dir / "qVXCatalog.ini", CatalogIniText(keys));
}

}  // namespace brimvale::hostbuilder
