// The host file steps: the links file, the directory entries of the files the line test needs,
// and the headers of their data files, each read here on its own (bounded, reading only) so that
// a fault is named where it lies rather than where the data layer first trips over it.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "app/diagnosis_steps.h"
#include "codec/host_formats.h"
#include "codec/keyed_collection.h"
#include "platform/error.h"
#include "platform/share_path.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

namespace hf = host_format;

// As the data layer's own limits (docs/formats.md): no real links or directory file is longer.
constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr size_t kPiece = 64 * 1024;

constexpr const char* kNeeded[] = {"LINEL", "ELINEL", "COMODI"};

// The first limit bytes of a share file at most; raises as the platform's open and reads do.
std::string ReadCapped(const std::string& path, size_t limit) {
  std::unique_ptr<RandomAccessFile> file = CurrentPlatform().Open(path, OpenMode::kReadOnly);
  std::string bytes;
  while (bytes.size() < limit) {
    const size_t at = bytes.size();
    bytes.resize(at + std::min(kPiece, limit - at));
    const size_t got = file->ReadAt(at, bytes.size() - at, bytes.data() + at);
    bytes.resize(at + got);
    if (got == 0) break;
  }
  return bytes;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(std::string_view(" \0\t\r\n", 5));
  if (first == std::string_view::npos) return std::string();
  const size_t last = text.find_last_not_of(std::string_view(" \0\t\r\n", 5));
  return std::string(text.substr(first, last - first + 1));
}

int64_t BigEndian(std::string_view bytes, size_t pos, size_t width, bool is_signed) {
  uint64_t value = 0;
  for (size_t at = 0; at < width; ++at) {
    value = value << 8 | static_cast<unsigned char>(bytes[pos - 1 + at]);
  }
  if (is_signed && width < 8 && (value >> (width * 8 - 1)) != 0) {
    return static_cast<int64_t>(value) - (int64_t{1} << (width * 8));
  }
  return static_cast<int64_t>(value);
}

// A resolution "D1:FILE12" names a file of the system share: folders and a name, nothing that
// leaves it.
bool IsResolution(const std::string& resolution, const std::string& system_share) {
  if (resolution.find(':') == std::string::npos || resolution.find('\\') != std::string::npos) {
    return false;
  }
  std::string path = resolution;
  std::replace(path.begin(), path.end(), ':', '\\');
  return ParseSharePath(system_share + path).has_value();
}

std::string Where(const DiagnosisContext& context, const std::string& path) {
  const std::string mapped = MappedPath(context, path);
  return mapped.empty() ? path : path + " (mapped to " + mapped + ")";
}

}  // namespace

DiagnosisStep CheckLinks(DiagnosisContext& context) {
  if (!context.system_share_ok) return StepSkipped("the system share could not be reached");
  if (context.directory.empty()) return StepSkipped("Directory is not configured");
  const std::string system_share = SystemShareOf(context);
  const std::string path = system_share + hf::kLinksFileName;
  std::string bytes;
  try {
    bytes = ReadCapped(path, kMaxFileBytes + 1);
  } catch (const BBError& error) {
    return StepFailed(
        "the links file " + Where(context, path) + " could not be read: " + error.description(),
        "the host's links file is missing or cannot be read by this user",
        "Restore LINKSFILE on share KELDLNK of the host, readable by this user.");
  }
  if (bytes.size() > kMaxFileBytes) {
    return StepFailed("the links file " + path + " is longer than 4 MiB",
                      "the file is damaged: no links file is that long",
                      "Have the links file rebuilt on the host.");
  }
  context.links_read = true;
  size_t records = 0;
  size_t malformed = 0;
  for (const char* name : kNeeded) {
    DiagnosedFile file;
    file.name = name;
    context.files.push_back(file);
  }
  for (size_t at = 0; at < bytes.size(); at += hf::kLinksRecordLength) {
    std::string record = bytes.substr(at, hf::kLinksRecordLength);
    record.resize(hf::kLinksRecordLength, ' ');
    const std::string link = Trimmed(record.substr(hf::kLinkFilePos - 1, hf::kLinksFieldWidth));
    const std::string target =
        Trimmed(record.substr(hf::kResolutionFilePos - 1, hf::kLinksFieldWidth));
    if (link.empty()) continue;
    ++records;
    const bool well_formed = link.size() > 2 && link[0] == ':' &&
                             link.find(':', 1) != std::string::npos &&
                             IsResolution(target, system_share);
    if (!well_formed) {
      ++malformed;
      continue;
    }
    for (DiagnosedFile& file : context.files) {
      if (!file.resolution.empty() ||
          !FoldedKeyEqual{}(link, ":" + context.directory + ":" + file.name)) {
        continue;
      }
      file.resolution = target;
      std::string relative = target;
      std::replace(relative.begin(), relative.end(), ':', '\\');
      file.directory_path = system_share + relative;
      file.data_path = hf::DataFilePath(file.directory_path);
    }
  }
  std::string found = "LINKSFILE read: " + std::to_string(records) + " links";
  if (malformed > 0) found += ", " + std::to_string(malformed) + " of them malformed";
  std::string missing;
  for (const DiagnosedFile& file : context.files) {
    if (file.resolution.empty()) {
      missing += (missing.empty() ? ":" : ", :") + context.directory + ":" + file.name;
    } else {
      found += "; :" + context.directory + ":" + file.name + " -> " + file.resolution;
    }
  }
  if (!missing.empty()) {
    return StepFailed(found + "; no link for " + missing,
                      "the links file does not name the files the line test needs in folder " +
                          context.directory + ", or Directory names another folder",
                      "Add the links " + missing +
                          " to LINKSFILE on the host, or correct "
                          "Directory in " +
                          context.catalog_path + ".");
  }
  if (malformed > 0) {
    return StepWarning(found, "some links name no file of the system share",
                       "Have the host's links file checked: a malformed link is never found.");
  }
  return StepOk(found);
}

DiagnosisStep CheckDirectory(DiagnosisContext& context) {
  if (!context.links_read) return StepSkipped("the links file could not be read");
  std::string found;
  std::string failures;
  std::string remedies;
  bool any = false;
  for (DiagnosedFile& file : context.files) {
    if (file.resolution.empty()) continue;
    any = true;
    std::string entries;
    try {
      entries = ReadCapped(file.directory_path, kMaxFileBytes);
    } catch (const BBError& error) {
      failures += (failures.empty() ? "" : "; ") + file.name + ": its directory file " +
                  Where(context, file.directory_path) + " could not be read (" +
                  error.description() + ")";
      remedies = "Restore the directory file on the host, or correct the link in LINKSFILE.";
      continue;
    }
    for (size_t at = 0; at + hf::kEntryLength <= entries.size(); at += hf::kEntryLength) {
      const std::string_view entry(entries.data() + at, hf::kEntryLength);
      std::string_view name = entry.substr(0, hf::kEntryNameWidth);
      name = name.substr(0, name.find('\0'));
      if (!FoldedKeyEqual{}(Trimmed(name), file.name)) continue;
      file.entry_found = true;
      file.type = entry[hf::kEntryTypePos - 1];
      file.position = static_cast<int32_t>(
          BigEndian(entry, hf::kEntryPositionPos, hf::kEntryPositionWidth, false));
      file.record_length = static_cast<int32_t>(
          BigEndian(entry, hf::kEntryRecordLengthPos, hf::kEntryRecordLengthWidth, false));
      file.last_record = static_cast<int32_t>(
          BigEndian(entry, hf::kEntryLastRecordPos, hf::kEntryLastRecordWidth, true));
      break;
    }
    if (!file.entry_found) {
      failures += (failures.empty() ? "" : "; ") + file.name + " has no entry in " +
                  Where(context, file.directory_path);
      remedies =
          "Restore the directory file on the host (the business system's file set-up), "
          "or correct the link in LINKSFILE.";
      continue;
    }
    file.data_exists = CurrentPlatform().Stat(file.data_path).has_value();
    if (!file.data_exists) {
      failures += (failures.empty() ? "" : "; ") + file.name + "'s data file " +
                  Where(context, file.data_path) + " does not exist";
      remedies = "Restore the data file on the host from its backup.";
      continue;
    }
    found += (found.empty() ? "" : "; ") + file.name + ": type " + std::string(1, file.type) +
             ", block " + std::to_string(file.position) + ", record length " +
             std::to_string(file.record_length) + ", last record " +
             std::to_string(file.last_record) + ", data file " + file.data_path;
  }
  if (!any) return StepSkipped("no link to follow");
  if (!failures.empty()) {
    return StepFailed((found.empty() ? "" : found + "; ") + failures,
                      "a file the line test needs is missing on the host", remedies);
  }
  return StepOk(found);
}

DiagnosisStep CheckDataFiles(DiagnosisContext& context) {
  std::string found;
  std::string failures;
  bool any = false;
  for (DiagnosedFile& file : context.files) {
    if (!file.data_exists) continue;
    any = true;
    auto fail = [&](const std::string& why) {
      failures += (failures.empty() ? "" : "; ") + file.name + ": " + why;
    };
    std::unique_ptr<RandomAccessFile> data =
        CurrentPlatform().Open(file.data_path, OpenMode::kReadOnly);
    const uint64_t size = data->Size();
    const int64_t start = int64_t{file.position} * hf::kBlockSize;
    if (file.record_length <= 0) {
      fail("its record length is " + std::to_string(file.record_length));
      continue;
    }
    if (file.last_record < 0) {
      fail("its LastRecord is " + std::to_string(file.last_record));
      continue;
    }
    const int64_t end = start + (int64_t{file.last_record} + 1) * file.record_length;
    if (file.type == 'L' && static_cast<int64_t>(size) < end) {
      fail("the data file holds " + std::to_string(size) + " bytes, but LastRecord " +
           std::to_string(file.last_record) + " needs " + std::to_string(end));
      continue;
    }
    std::string header(hf::kBlockSize, '\0');
    header.resize(data->ReadAt(static_cast<uint64_t>(start), header.size(), header.data()));
    if (header.size() < static_cast<size_t>(hf::kDirectHeaderSize)) {
      fail("its header lies beyond the end of the data file");
      continue;
    }
    if (file.type == 'L') {
      const int64_t head = BigEndian(header, hf::kFreeHeadPos, 4, true);
      if (head > file.last_record) {
        fail("the free list starts at record " + std::to_string(head) + ", beyond LastRecord " +
             std::to_string(file.last_record));
        continue;
      }
    } else if (file.type == 'I') {
      const int64_t slot = BigEndian(header, hf::kSlotSizePos, 2, false);
      const int64_t root = BigEndian(header, hf::kRootBlockPos, 2, false);
      if (slot < hf::kMinSlotSize || slot > hf::kMaxSlotSize) {
        fail("its key length " + std::to_string(slot - hf::kPointerWidth) + " is out of range");
        continue;
      }
      if (root < 1 || root > file.last_record ||
          start + (root + 1) * hf::kBlockSize > static_cast<int64_t>(size)) {
        fail("its root block " + std::to_string(root) + " lies beyond LastRecord " +
             std::to_string(file.last_record) + " or the file's end");
        continue;
      }
    }
    file.sound = true;
    found += (found.empty() ? "" : "; ") + file.name + ": headers in range (" +
             std::to_string(size) + " bytes)";
  }
  if (!any) return StepSkipped("no data file was found to look at");
  if (!failures.empty()) {
    return StepFailed((found.empty() ? "" : found + "; ") + failures,
                      "a data file is damaged or was cut short (a copy that did not finish, a "
                      "full disk)",
                      "Restore the damaged file on the host from its backup, or have the "
                      "business system rebuild it.");
  }
  return StepOk(found);
}

}  // namespace brimvale
