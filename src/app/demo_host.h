#ifndef BRIMVALE_APP_DEMO_HOST_H_
#define BRIMVALE_APP_DEMO_HOST_H_

// A realistic host for trying the connection test without a server: a share tree and a private
// temporary directory, in a new folder below the system's temporary directory (removed again), or
// in a folder the user names (kept, for later runs and for bbtool).

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brimvale {

inline constexpr const char* kDemoServer = "orvhost";
inline constexpr const char* kDemoDirectory = "D1";

class DemoHost {
 public:
  // Builds the host and points the process at it: TEMP (and on Windows TMP) names the private
  // temporary directory (holding qVXCatalog.ini), and BRIMVALE_SHARE_ROOT the private share root.
  // The terminal map names computer_name (empty: this computer's name). With keep_in, the host is
  // built in that folder (made when missing; it must be empty) and kept; otherwise in a new folder
  // below the system's temporary directory. Raises BBError (75) when the folder cannot be made or
  // written, or names something that is not an empty folder.
  explicit DemoHost(const std::string& computer_name = std::string(),
                    const std::optional<std::filesystem::path>& keep_in = std::nullopt);
  // Removes the folder unless it is kept, and puts TEMP and BRIMVALE_SHARE_ROOT back as they
  // were.
  ~DemoHost();

  DemoHost(const DemoHost&) = delete;
  DemoHost& operator=(const DemoHost&) = delete;

  const std::filesystem::path& base() const { return base_; }
  bool kept() const { return kept_; }
  // How many lines the line test lists on this host.
  int listed() const { return listed_; }
  std::filesystem::path share_root() const { return base_ / "shares"; }
  std::filesystem::path temp_dir() const { return base_ / "temp"; }

 private:
  std::filesystem::path base_;
  bool kept_ = false;
  int listed_ = 0;
  // TEMP (and TMP on Windows) and BRIMVALE_SHARE_ROOT as they were: name, value or nothing.
  std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
};

// What to type to point the connection test and bbtool at a kept demo host: the TEMP and
// BRIMVALE_SHARE_ROOT settings and the two commands, several lines.
std::string KeptDemoHostText(const DemoHost& demo);

// Writes the demo host's share tree below share_root for server: links file, directory file,
// LINEL and ELINEL with product lines (some deleted, one numbered above 999), the COMODI index,
// and a terminal map naming computer_name. Returns the number of lines the line test will list.
int BuildDemoShares(const std::filesystem::path& share_root, const std::string& server,
                    const std::string& computer_name);

// Writes the demo host's qVXCatalog.ini into dir, naming server.
void WriteDemoCatalog(const std::filesystem::path& dir, const std::string& server);

}  // namespace brimvale

#endif  // BRIMVALE_APP_DEMO_HOST_H_
