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

// The part of a field that lies inside the record, trimmed; absent parts are simply missing.
std::string CutField(std::string_view record, size_t start) {
  if (record.size() < start) return std::string();
  return Trun(record.substr(start - 1, host_format::kLinksFieldWidth), 1);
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
  RandomAccessFile& file = host_file.file();
  const uint64_t length = host_file.Length();
  // The whole file is read in one piece; a links file beyond the 32-bit range is not one.
  Checked32(static_cast<int64_t>(length));
  std::string buffer(static_cast<size_t>(length), ' ');
  size_t got = length == 0 ? 0 : file.ReadAt(0, buffer.size(), buffer.data());
  buffer.resize(got);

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
