#include "bb/initialize_vbb.h"

#include <memory>

#include "bb/c_business_basic.h"
#include "platform/error.h"
#include "platform/share_path.h"
#include "state/c_system.h"
#include "state/c_zar_info.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

void List1(const std::string& line) { AppendLine(ListId::kList1, line); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Stands in for the process's sink while the data layer starts: passes every line on and keeps
// the last List1 line that is not blank, the step a failing start-up stopped at.
class StartupStepSink : public ProgressSink {
 public:
  StartupStepSink() : next_(Process().sink) { Process().sink = this; }
  ~StartupStepSink() override { Process().sink = next_; }
  StartupStepSink(const StartupStepSink&) = delete;
  StartupStepSink& operator=(const StartupStepSink&) = delete;

  void Append(ListId list, const std::string& line) override {
    const size_t first = line.find_first_not_of(' ');
    if (list == ListId::kList1 && first != std::string::npos) {
      step_ = line.substr(first, line.find_last_not_of(' ') - first + 1);
    }
    next_->Append(list, line);
  }
  int32_t Count(ListId list) const override { return next_->Count(list); }
  std::string Item(ListId list, int32_t index) const override { return next_->Item(list, index); }

  const std::string& step() const { return step_; }

 private:
  ProgressSink* next_;
  std::string step_;
};

}  // namespace

// The long form of a directory ends in a separator and "." (its first listed entry), which is
// dropped; a form that already ends in the separator is used as it is.
std::string TemporaryDirectory() {
  Platform& platform = CurrentPlatform();
  std::string directory = platform.LongPathForm(platform.TempPath());
  if (directory.size() >= 2 && directory.back() == '.' &&
      (directory[directory.size() - 2] == '\\' || directory[directory.size() - 2] == '/')) {
    directory.pop_back();
  }
  return directory;
}

std::string CatalogFilePath() { return TemporaryDirectory() + kCatalogFile; }

int32_t CustomerNumberValue(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  size_t at = first;
  bool negative = false;
  if (at < last && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  if (at == last) RaiseStandard(kErrTypeMismatch);
  int64_t magnitude = 0;
  bool overflow = false;
  for (; at < last; ++at) {
    char c = text[at];
    if (c < '0' || c > '9') RaiseStandard(kErrTypeMismatch);
    if (!overflow) {
      magnitude = magnitude * 10 + (c - '0');
      overflow = magnitude > (int64_t{1} << 32);  // stop growing; the digits are still checked
    }
  }
  if (overflow) RaiseStandard(kErrOverflow);
  return Checked32(negative ? -magnitude : magnitude);
}

ConfigurationOutcome InitializeVBB() {
  ProcessState& process = Process();
  Platform& platform = CurrentPlatform();

  List1("  Init ZarInfo Class");
  process.zar_info = std::make_shared<cZarInfo>();
  cZarInfo& zar_info = *process.zar_info;
  List1("  Init System Class");
  process.system = std::make_shared<cSystem>();
  cSystem& system = *process.system;

  const std::string catalog = CatalogFilePath();
  std::optional<FileAttributes> attributes = platform.Stat(catalog);
  if (!attributes || attributes->directory) {
    List1("  User NOT running Pellucor 5");
    return {ConfigurationResult::kNoConfiguration, std::nullopt, std::string()};
  }

  // The configuration decides which server gets the user's logon and the log: a file that
  // someone else could have written is refused, as a user's own configuration should be.
  if (const std::string why = platform.UntrustedReason(catalog); !why.empty()) {
    Raise(kErrPermissionDenied, "InitializeVBB",
          "Bad owner or permissions on " + catalog + ": " + why);
  }

  List1("  Retrieving qvxcatlog.ini entries.");
  auto read = [&](const char* key) {
    return platform.ReadIniString(catalog, kCatalogSection, key);
  };
  zar_info.Server = read("Server");
  // The server is a host name or address with an optional port: nothing that names a share, a
  // pipe or another protocol of the caller's choosing.
  if (!zar_info.Server.empty() && !IsServerName(zar_info.Server)) {
    Raise(kErrBadFileNumber, "InitializeVBB",
          "The key Server holds \"" + zar_info.Server + "\", which is no server name");
  }
  List1("   server=" + zar_info.Server);
  zar_info.DataShare = read("DataShare");
  List1("   datashare=" + zar_info.DataShare);
  zar_info.CatalogShare = "\\\\" + zar_info.Server + "\\" + read("CatalogShare") + "\\";
  List1("   catalogshare" + zar_info.CatalogShare);
  zar_info.Directory = read("Directory");
  List1("   directory=" + zar_info.Directory);
  zar_info.TerminalID = read("TerminalID");
  List1("   terminalid=" + zar_info.TerminalID);
  const std::string customer_number = read("CustomerNumber");
  if (!customer_number.empty()) zar_info.CustomerNumber = CustomerNumberValue(customer_number);
  List1("   customernumber=" + PlainDecimal(zar_info.CustomerNumber));

  system.mUNCDrive = zar_info.Server;
  List1("  Setting System.mUNCDrive  " + system.mUNCDrive);
  system.mDirectory = zar_info.Directory;
  List1("  Setting System.mDirectory  " + system.mDirectory);

  // From here on a failing step is skipped.
  List1("");
  List1("  Attempting to start BusinessBasic");
  ConfigurationOutcome outcome;
  {
    StartupStepSink steps;
    try {
      process.data_layer = cBusinessBasic::Create();
    } catch (const BBError& e) {
      outcome = {ConfigurationResult::kStartupError, e, steps.step()};
    }
  }
  if (outcome.error && outcome.error->number() == kErrObjectNotSet) {
    List1("  Error 91 BB start failed");
    process.data_layer.reset();
  }
  List1("  BusinessBasic Started");
  List1("");
  return outcome;
}

}  // namespace brimvale
