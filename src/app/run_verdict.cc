#include "app/run_verdict.h"

#include <string_view>

#include "bb/initialize_vbb.h"
#include "codec/host_formats.h"
#include "platform/error.h"
#include "platform/share_path.h"
#include "platform/windows_names.h"
#include "state/c_system.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

// The literals of the progress lines a failure leaves in List1.
constexpr std::string_view kNoConfiguration = "  User NOT running Pellucor 5";
constexpr std::string_view kShareNotFound = "      error 91 attempting to connect to: ";
constexpr std::string_view kLinelNotOpened = "     Could not open LINEL";
constexpr std::string_view kLineTestError = "     Error in loadline module linetest : error # :";
constexpr std::string_view kNoLines = "     Can NOT find any lines... ";
constexpr std::string_view kLookingForMap = "    looking for ";
constexpr std::string_view kMapNotFound = "    ttymap not found";
constexpr std::string_view kSettingLinks = "    setting cLinks";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The line test's error entry: "...error # :N" CR LF "     Error occured at line :L" CR LF
// "     description".
std::string LineTestFailure(const std::string& entry) {
  const std::string_view line_prefix = "     Error occured at line :";
  const size_t first_break = entry.find("\r\n");
  const size_t second_break =
      entry.find("\r\n", first_break == std::string::npos ? 0 : first_break + 2);
  if (first_break == std::string::npos || second_break == std::string::npos) {
    return "the line test reported an error";
  }
  const std::string number =
      entry.substr(kLineTestError.size(), first_break - kLineTestError.size());
  std::string line = entry.substr(first_break + 2, second_break - first_break - 2);
  if (StartsWith(line, line_prefix)) line = line.substr(line_prefix.size());
  std::string description = entry.substr(second_break + 2);
  const size_t text = description.find_first_not_of(' ');
  description = text == std::string::npos ? std::string() : description.substr(text);
  return "the line test stopped with error " + number + " at line " + line + ": " + description;
}

// The first failure the run's List1 shows, in plain words; "" when it shows none.
std::string FirstFailure(const std::vector<std::string>& list1) {
  for (const std::string& entry : list1) {
    if (entry == kNoConfiguration) {
      return std::string("no catalog configuration: ") + kCatalogFile + " was not found in " +
             TemporaryDirectory() + " (" + kTemporaryFolderRule + ")";
    }
    if (StartsWith(entry, kShareNotFound)) {
      const std::string share = entry.substr(kShareNotFound.size());
      return "the share " + share + " was not found" + ShareLocation(share);
    }
    if (entry == kLinelNotOpened) {
      return "LINEL could not be opened (its link in the links file, its entry in a directory "
             "file or its data file is missing)";
    }
    if (StartsWith(entry, kLineTestError)) return LineTestFailure(entry);
    if (entry == kNoLines) {
      return "LINEL holds no record in use with a line number below 1000";
    }
  }
  return std::string();
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string ShareLocation(const std::string& share_path) {
  const std::string root = CurrentPlatform().Environment(kShareRootVariable);
  if (root.empty()) {
#ifdef _WIN32
    return " (no share root is set, so Windows asked the server for it with this user's logon)";
#elif BRIMVALE_HAVE_SMB
    return " (no share root is set, so it was asked for over the network)";
#else
    return " (no share root is set: name one with --share-root or BRIMVALE_SHARE_ROOT)";
#endif
  }
#ifdef _WIN32
  const std::optional<std::string> local = MapWindowsSharePath(root, share_path);
#else
  const std::optional<std::string> local = MapSharePath(root, share_path);
#endif
  if (!local) return " (it maps to nothing below the share root " + root + ")";
  return " (mapped to " + *local + ")";
}

std::string Verdict(const RunFacts& facts) {
  if (facts.error) {
    std::string text = "Result: the run ended with error " + std::to_string(facts.error->number) +
                       " (" + facts.error->description + ")";
    if (!facts.error->detail.empty()) text += ": " + facts.error->detail;
    return text;
  }
  if (facts.passed) {
    return "Result: passed, " + std::to_string(facts.listed) +
           (facts.listed == 1 ? " line listed" : " lines listed");
  }
  const std::string failure = FirstFailure(facts.list1);
  return "Result: not passed: " + (failure.empty() ? "the line test did not pass" : failure);
}

std::string RunErrorMessage(const RunError& error, std::string_view line_break) {
  const std::string paragraph = std::string(line_break) + std::string(line_break);
  std::string text = "The test ended with error " + std::to_string(error.number) + " (" +
                     error.source + "):" + paragraph + error.description;
  if (!error.detail.empty()) text += paragraph + error.detail;
  return text;
}

std::string FailureDetail(RunStep step, const BBError& error, const std::string& log_path,
                          const std::vector<std::string>& list1) {
  switch (step) {
    case RunStep::kConfiguration: {
      const std::string catalog = CatalogFilePath();
      if (error.number() == kErrTypeMismatch || error.number() == kErrOverflow) {
        const std::string value =
            CurrentPlatform().ReadIniString(catalog, kCatalogSection, "CustomerNumber");
        return "the key CustomerNumber in " + catalog + " holds " + Quoted(value) +
               ", which is not a whole number from -2147483648 to 2147483647";
      }
      if (error.number() == kErrBadFileNumber) {
        const std::string value =
            CurrentPlatform().ReadIniString(catalog, kCatalogSection, "Server");
        return "the key Server in " + catalog + " holds " + Quoted(value) +
               ", which is not a host name or address with an optional port (\"host\", "
               "\"host:port\")";
      }
      if (error.number() == kErrPermissionDenied) {
        return catalog +
               " must belong to you and only you may change it (chmod go-w), as must "
               "its folder; or name a folder of your own with TEMP";
      }
      return "while reading the catalog configuration " + catalog;
    }
    case RunStep::kOwnInstance: {
      const std::string last = list1.empty() ? std::string() : list1.back();
      if (last == kMapNotFound) {
        std::string map;
        for (auto entry = list1.rbegin(); entry != list1.rend(); ++entry) {
          if (StartsWith(*entry, kLookingForMap)) {
            map = entry->substr(kLookingForMap.size());
            break;
          }
        }
        return "the terminal map " + map + " was not found" + ShareLocation(map);
      }
      if (last == kSettingLinks && Process().system) {
        const std::string links = Process().system->SystemShare() + host_format::kLinksFileName;
        return "the links file " + links + " could not be read" + ShareLocation(links);
      }
      return "while starting the data layer";
    }
    case RunStep::kLog:
      return "the log " + log_path + " could not be written; " + kTemporaryFolderRule +
             " must name a folder that exists and can be written";
    default:
      return std::string();
  }
}

}  // namespace brimvale
