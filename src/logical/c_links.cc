#include "logical/c_links.h"

#include <algorithm>
#include <utility>

#include "codec/host_formats.h"
#include "codec/text_helpers.h"
#include "physical/scoped_host_file.h"
#include "platform/error.h"
#include "state/c_system.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

using host_format::kLinksRecordLength;

// The most a links file may hold: 26,214 links of 160 bytes, where a real host has some hundreds.
constexpr uint64_t kMaxLinksFileBytes = uint64_t{4} << 20;
// The file is read in pieces of at most this much (one piece for any real links file), so that
// memory follows the bytes it holds, not the length it reports.
constexpr size_t kLinksReadPiece = size_t{256} << 10;

// The part of a field that lies inside the record, trimmed; absent parts are simply missing.
std::string CutField(std::string_view record, size_t start) {
  if (record.size() < start) return std::string();
  return Trun(record.substr(start - 1, host_format::kLinksFieldWidth), 1);
}

// The file's bytes up to the length it reports; raises when they pass the limit.
std::string ReadLinksFile(const ScopedHostFile& host_file, const std::string& path) {
  RandomAccessFile& file = host_file.file();
  const uint64_t length = host_file.Length();
  const uint64_t readable = std::min(length, kMaxLinksFileBytes);
  std::string buffer;
  while (buffer.size() < readable) {
    const size_t start = buffer.size();
    const size_t want = static_cast<size_t>(std::min<uint64_t>(readable - start, kLinksReadPiece));
    buffer.resize(start + want);
    const size_t got = file.ReadAt(start, want, buffer.data() + start);
    buffer.resize(start + got);
    if (got < want) break;
  }
  // A file that holds the limit's worth: one byte more tells one that passes it.
  char beyond = 0;
  if (buffer.size() == kMaxLinksFileBytes && length > kMaxLinksFileBytes &&
      file.ReadAt(kMaxLinksFileBytes, 1, &beyond) != 0) {
    RaiseLongerThan(path, kMaxLinksFileBytes, "links file");
  }
  return buffer;
}

}  // namespace

std::shared_ptr<cLink> cLinks::Add(std::string LinkFile, std::string ResolutionFile,
                                   const std::string& sKey) {
  auto link = std::make_shared<cLink>();
  link->LinkFile = std::move(LinkFile);
  link->ResolutionFile = std::move(ResolutionFile);
  return col_.Add(std::move(link), sKey);
}

std::shared_ptr<cLinks> cLinks::Load() {
  auto links = std::make_shared<cLinks>();
  const std::string path = CurrentSystem().SystemShare() + host_format::kLinksFileName;

  // Read-only mode: a missing links file raises (53, naming the path) instead of being created.
  const ScopedHostFile host_file(path);
  const std::string buffer = ReadLinksFile(host_file, path);

  for (size_t start = 0; start < buffer.size(); start += kLinksRecordLength) {
    std::string_view record =
        std::string_view(buffer).substr(start, std::min(kLinksRecordLength, buffer.size() - start));
    std::string link_file = CutField(record, host_format::kLinkFilePos);
    if (link_file.empty()) continue;
    std::string resolution_file = CutField(record, host_format::kResolutionFilePos);
    // The listed line is built first, so that the link can take the resolution file's text.
    std::string line;
    line.reserve(4 + link_file.size() + 1 + resolution_file.size());
    line.append("    ").append(link_file).append("\t").append(resolution_file);
    // A name already present keeps its first link (the collection would refuse it again, so it
    // is not offered); the record is still listed.
    if (links->FindRef(link_file) == nullptr) {
      SkipOnError([&] { links->Add(link_file, std::move(resolution_file), link_file); });
    }
    SkipOnError([&] { AppendLine(ListId::kList2, line); });
  }
  return links;
}

}  // namespace brimvale
