// The configuration step: qVXCatalog.ini, where it was looked for, and the shape of its keys.

#include <array>
#include <cstdlib>
#include <string>

#include "app/diagnosis_steps.h"
#include "bb/initialize_vbb.h"
#include "platform/error.h"
#include "platform/share_path.h"
#include "state/process_state.h"

#if !defined(_WIN32)
#include "platform/smb/smb_settings.h"
#endif

namespace brimvale {

namespace {

constexpr std::array<const char*, 6> kKeys = {"Server",    "DataShare",  "CatalogShare",
                                              "Directory", "TerminalID", "CustomerNumber"};

// A share or folder name as the system writes it: one component, nothing that leaves the share.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("\\/:\0*?\"<>|", 0, 10) == std::string::npos;
}

int TimeoutMs() {
#if !defined(_WIN32)
  return SmbSettingsFromEnvironment().timeout_ms;
#else
  return 10 * 1000;  // Windows's own client keeps its own time
#endif
}

}  // namespace

DiagnosisStep CheckConfiguration(DiagnosisContext& context) {
  Platform& platform = CurrentPlatform();
  context.temp_dir = TemporaryDirectory();
  context.catalog_path = CatalogFilePath();
  context.share_root = platform.Environment(kShareRootVariable);
  context.timeout_ms = TimeoutMs();
  context.Private(context.temp_dir, "path");
  context.Private(context.share_root, "path");
  const std::string& path = context.catalog_path;

  const std::optional<FileAttributes> attributes = platform.Stat(path);
  if (!attributes || attributes->directory) {
    return StepFailed(
        std::string(kCatalogFile) + " was not found in " + context.temp_dir +
            " (looked for in TEMP, else $XDG_CONFIG_HOME/brimvale, else ~/.config/brimvale)",
        "this computer has no catalog configuration, or TEMP names another folder",
        "Put qVXCatalog.ini (section [eK-Morva]) in " + context.temp_dir +
            ", or set TEMP to the folder that holds it.");
  }
  if (const std::string why = platform.UntrustedReason(path); !why.empty()) {
    return StepFailed(path + " may not be trusted: " + why,
                      "someone other than this user could have written the configuration",
                      "Make " + path +
                          " and its folder yours and writable by you alone (chmod "
                          "600 on the file, 700 on the folder).");
  }

  std::string missing;
  size_t missing_count = 0;
  std::array<std::string, kKeys.size()> values;
  for (size_t at = 0; at < kKeys.size(); ++at) {
    values[at] = platform.ReadIniString(path, kCatalogSection, kKeys[at]);
    if (values[at].empty()) ++missing_count;
    if (values[at].empty()) missing += std::string(missing.empty() ? "" : ", ") + kKeys[at];
  }
  const std::string& server = values[0];
  context.server_known = IsServerName(server);
  if (context.server_known) {
    context.server = server;
    context.Private(server, "server");
    const size_t colon = server.rfind(':');
    if (colon != std::string::npos && server.find(']') == std::string::npos &&
        server.find(':') == colon) {
      context.Private(server.substr(0, colon), "server");
    }
  }
  context.catalog_share = values[2];
  // Later steps use what is of a valid shape, even when another key is wrong.
  if (IsPlainName(values[3])) context.directory = values[3];
  const std::string found = path + " found; section [eK-Morva]";

  if (missing_count == kKeys.size()) {
    return StepFailed(path + " found, but section [eK-Morva] holds none of its keys",
                      "the section is missing, misspelt, or the file is another program's",
                      "Add the section [eK-Morva] with the keys Server, DataShare, CatalogShare, "
                      "Directory, TerminalID and CustomerNumber to " +
                          path + ".");
  }
  if (missing_count > 0) {
    return StepFailed(found + "; missing or empty: " + missing, "the configuration is incomplete",
                      "Add " + missing + " to section [eK-Morva] of " + path + ".");
  }
  if (!context.server_known) {
    return StepFailed(found + "; Server holds \"" + server + "\", which is no server name",
                      "Server must be a host name or address, with an optional :port",
                      "Set Server in " + path +
                          " to the host's name or address (for example "
                          "orvhost or 192.168.0.5:445), without backslashes.");
  }
  try {
    CustomerNumberValue(values[5]);
  } catch (const BBError&) {
    return StepFailed(found + "; CustomerNumber holds \"" + values[5] +
                          "\", which is not a whole number from -2147483648 to 2147483647",
                      "the customer number is mistyped",
                      "Set CustomerNumber in " + path + " to the customer number, digits only.");
  }
  if (!IsPlainName(values[3])) {
    return StepFailed(found + "; Directory holds \"" + values[3] + "\", which is no folder name",
                      "Directory must name one folder of the system share, such as D1",
                      "Set Directory in " + path + " to the data folder's name on KELDLNK.");
  }
  if (!IsPlainName(context.catalog_share) || !IsPlainName(values[1])) {
    return StepFailed(
        found + "; CatalogShare \"" + context.catalog_share + "\" or DataShare \"" + values[1] +
            "\" is no share name",
        "a share key holds a path instead of a name",
        "Set CatalogShare and DataShare in " + path + " to share names only (CATCON, KELDLNK).");
  }
  context.configured = true;
  return StepOk(found + " with every key; Server=" + server + ", DataShare=" + values[1] +
                ", CatalogShare=" + context.catalog_share + ", Directory=" + context.directory +
                ", TerminalID=" + values[4] + ", CustomerNumber=" + values[5] +
                (context.share_root.empty() ? std::string("; shares reached over the network")
                                            : "; shares mapped below " + context.share_root));
}

}  // namespace brimvale
