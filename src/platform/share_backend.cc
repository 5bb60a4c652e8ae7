/*
 * Supplies the default share volume lookup and two helpers for backend copies: a random temporary
 * name, and a copy that reads through the platform's files and rewrites the target.
 */
#include "platform/share_backend.h"

#include <cstdio>
#include <random>

#include "platform/error.h"
#include "platform/share_path.h"

namespace brimvale {

std::optional<std::string> ShareBackend::VolumeName(const std::string& unc_root) {
  auto parsed = ParseSharePath(unc_root);
  // Only a share root qualifies: \\srv\data gives "data" once Stat finds a directory, while
  // \\srv\data\x has further components and gives nothing.
  if (!parsed || !parsed->rest.empty()) return std::nullopt;
  auto attributes = Stat(unc_root);
  if (!attributes || !attributes->directory) return std::nullopt;
  return parsed->share;
}

std::string CopyTemporaryName(const std::string& name) {
  std::random_device random;
  char suffix[20];
  // %08x and the 16-bit mask with %04x give exactly twelve hex digits, so "a.dat" becomes
  // "a.dat.copy" followed by twelve digits.
  std::snprintf(suffix, sizeof suffix, "%08x%04x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random() & 0xffff));
  return name + ".copy" + suffix;
}

void CopyThroughFiles(Platform& platform, const std::string& from, const std::string& to) {
  try {
    auto source = platform.Open(from, OpenMode::kExisting);
    auto target = platform.Open(to, OpenMode::kOutput);
    std::string buffer(65536, '\0');
    uint64_t offset = 0;
    // Reads 64 KiB at a time at increasing offsets and writes each chunk at the same offset, until
    // a read returns zero.
    while (size_t got = source->ReadAt(offset, buffer.size(), buffer.data())) {
      target->WriteAt(offset, buffer.data(), got);
      offset += got;
    }
  } catch (const BBError& e) {
    // Keeps the failed step's number and description and reports them under the source "FileCopy".
    Raise(e.number(), "FileCopy", e.description());
  }
}

}  // namespace brimvale
