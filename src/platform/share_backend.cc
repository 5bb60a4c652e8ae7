#include "platform/share_backend.h"

#include "platform/share_path.h"

namespace brimvale {

std::optional<std::string> ShareBackend::VolumeName(const std::string& unc_root) {
  auto parsed = ParseSharePath(unc_root);
  if (!parsed || !parsed->rest.empty()) return std::nullopt;
  auto attributes = Stat(unc_root);
  if (!attributes || !attributes->directory) return std::nullopt;
  return parsed->share;
}

}  // namespace brimvale
