#ifndef BRIMVALE_APP_DEMO_HOST_H_
#define BRIMVALE_APP_DEMO_HOST_H_

// A realistic host for trying the connection test without a server: a share tree and a private
// temporary directory in a new folder below the system's temporary directory.

#include <filesystem>
#include <optional>
#include <string>

namespace brimvale {

inline constexpr const char* kDemoServer = "orvhost";
inline constexpr const char* kDemoDirectory = "D1";

class DemoHost {
 public:
  // Builds the host and points the process at it: TEMP names the private temporary directory
  // (holding qVXCatalog.ini), and the default platform maps shares below the private share root.
  // The terminal map names computer_name (empty: this computer's name). Raises BBError when the
  // folder cannot be made or written.
  explicit DemoHost(const std::string& computer_name = std::string());
  // Removes the folder and puts TEMP and the share root back as they were.
  ~DemoHost();

  DemoHost(const DemoHost&) = delete;
  DemoHost& operator=(const DemoHost&) = delete;

  const std::filesystem::path& base() const { return base_; }
  // How many lines the line test lists on this host.
  int listed() const { return listed_; }
  std::filesystem::path share_root() const { return base_ / "shares"; }
  std::filesystem::path temp_dir() const { return base_ / "temp"; }

 private:
  std::filesystem::path base_;
  int listed_ = 0;
  std::optional<std::string> previous_temp_;
};

// Writes the demo host's share tree below share_root for server: links file, directory file,
// LINEL and ELINEL with product lines (some deleted, one numbered above 999), the COMODI index,
// and a terminal map naming computer_name. Returns the number of lines the line test will list.
int BuildDemoShares(const std::filesystem::path& share_root, const std::string& server,
                    const std::string& computer_name);

}  // namespace brimvale

#endif  // BRIMVALE_APP_DEMO_HOST_H_
