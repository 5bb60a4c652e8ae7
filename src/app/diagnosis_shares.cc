// The share steps: the system share and the catalog share reachable, listable and writable. To
// learn that a share may be written, one empty file under a new random name is made and removed.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "app/diagnosis_steps.h"
#include "app/diagnosis_windows_errors.h"
#include "platform/error.h"
#include "state/process_state.h"

#if BRIMVALE_HAVE_SMB
#include "platform/smb/smb_share_backend.h"
#endif

namespace brimvale {

namespace {

std::string ProbeName() {
  std::random_device random;
  char name[40];
  std::snprintf(name, sizeof name, "brimvale-probe-%08x%08x", random(), random());
  return name;
}

enum class Writable { kYes, kReadOnly, kUnknown };

// Makes and removes the probe file at share_path; what it learnt, and why not when it could not.
Writable Probe(DiagnosisContext& context, const std::string& share_path, std::string& why) {
#if BRIMVALE_HAVE_SMB
  if (context.share_root.empty()) {
    if (!context.smb) context.smb = std::make_shared<SmbShareBackend>();
    const int error = context.smb->CreateAndRemove(share_path);
    if (error == 0) return Writable::kYes;
    why = std::strerror(error);
    return error == EACCES || error == EPERM || error == EROFS ? Writable::kReadOnly
                                                               : Writable::kUnknown;
  }
#endif
  try {
    CurrentPlatform().Open(share_path, OpenMode::kReadWrite).reset();
  } catch (const BBError& error) {
    why = error.description();
    return error.number() == kErrPermissionDenied ? Writable::kReadOnly : Writable::kUnknown;
  }
  // Below a share root the file is a local one; on Windows the share path is the file's name.
  const std::string local =
      context.share_root.empty() ? share_path : MappedPath(context, share_path);
  std::error_code ignored;
  std::filesystem::remove(local, ignored);
  return Writable::kYes;
}

struct ShareRole {
  const char* name;    // "system share"
  const char* writer;  // who writes there
};

DiagnosisStep CheckShare(DiagnosisContext& context, const std::string& root,
                         const std::string& share_name, const ShareRole& role) {
  Platform& platform = CurrentPlatform();
  const std::string mapped = MappedPath(context, root);
  const std::string where = mapped.empty() ? root : root + " (mapped to " + mapped + ")";
  const std::optional<FileAttributes> attributes = platform.Stat(root);
  if (!attributes || !attributes->directory) {
#if defined(_WIN32)
    // Windows says why, through the one table of its errors.
    if (mapped.empty()) {
      std::string description;
      if (const uint32_t error = WindowsShareError(root, &description); error != 0) {
        return WindowsErrorStep(error, description, root, context.catalog_path);
      }
    }
#endif
    return StepFailed(
        "the " + std::string(role.name) + " " + where + " was not found",
        mapped.empty()
            ? "the server has no share " + share_name + ", or it is hidden from this user"
            : "the folder " + mapped + " does not exist: share " + share_name +
                  " is not mounted or copied there",
        mapped.empty()
            ? "Have the host's administrator export " + share_name +
                  " to this user, or correct the share's name in " + context.catalog_path + "."
            : "Mount share " + share_name + " of the server at " + mapped + ".");
  }
  const size_t entries = platform.ListDirectory(root).size();
  std::string found = "the " + std::string(role.name) + " " + where + " answers; " +
                      std::to_string(entries) + " entries listed";
  const std::string probe = ProbeName();
  std::string why;
  switch (Probe(context, root + probe, why)) {
    case Writable::kYes:
      return StepOk(found + "; writable: created and removed the empty file " + probe);
    case Writable::kReadOnly:
      return StepWarning(
          found + "; it can be read but not written (" + why + ")",
          "this user may only read share " + share_name + ", and " + role.writer + " writes there",
          "Give this user write access to share " + share_name + " on the host" +
              (mapped.empty() ? std::string() : " (and to " + mapped + ")") + ".");
    case Writable::kUnknown:
      break;
  }
  return StepWarning(found + "; whether it can be written is not known: " + why,
                     "creating a file there failed for a reason other than its rights",
                     "Check the share's free space and state on the host.");
}

}  // namespace

namespace {

// The network step that failed before a share step, "" when none did: a share is then not tried.
std::string FailedNetworkStep(const DiagnosisContext& context) {
  for (size_t at = 1; at <= 3 && at < context.report->steps.size(); ++at) {
    if (context.report->steps[at].status == StepStatus::kFailed)
      return context.report->steps[at].id;
  }
  return std::string();
}

}  // namespace

DiagnosisStep CheckDataShare(DiagnosisContext& context) {
  if (!context.server_known) return StepSkipped("Server is not configured");
  if (const std::string failed = FailedNetworkStep(context); !failed.empty()) {
    return StepSkipped("the " + failed + " step failed");
  }
  DiagnosisStep step = CheckShare(context, SystemShareOf(context), "KELDLNK",
                                  {"system share", "the business system"});
  context.system_share_ok = step.status != StepStatus::kFailed;
  return step;
}

DiagnosisStep CheckCatalogShare(DiagnosisContext& context) {
  if (!context.server_known) return StepSkipped("Server is not configured");
  if (context.catalog_share.empty()) return StepSkipped("CatalogShare is not configured");
  if (const std::string failed = FailedNetworkStep(context); !failed.empty()) {
    return StepSkipped("the " + failed + " step failed");
  }
  return CheckShare(context, "\\\\" + context.server + "\\" + context.catalog_share + "\\",
                    context.catalog_share, {"catalog share", "the connection test's log"});
}

}  // namespace brimvale
