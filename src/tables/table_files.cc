#include "tables/table_files.h"

#include "bb/file_arguments.h"
#include "bb/initialize_vbb.h"
#include "codec/host_formats.h"
#include "keyed/index_corruption.h"
#include "platform/error.h"
#include "state/c_system.h"
#include "state/default_platform.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

// The start-up's error, told with where it stopped: the system share, the last step the start-up
// reported, and the error's own description where it says more than the number's standard text.
[[noreturn]] void RaiseStartupError(const ConfigurationOutcome& outcome) {
  const BBError& e = *outcome.error;
  std::string description = "The data layer did not start on " + CurrentSystem().SystemShare();
  if (!outcome.step.empty()) description += ": " + outcome.step;
  if (e.description() != StandardDescription(e.number())) description += ": " + e.description();
  Raise(e.number(), e.source(), description);
}

}  // namespace

cBusinessBasic& StartReadOnlyDataLayer(const char* source) {
  ProcessState& process = Process();
  // Before any start-up: the data layer then opens every host file for reading only and creates
  // nothing.
  process.read_only = true;
  // Nobody is there to see a message box. The engine's one message (KFind meeting a block beyond
  // LastRecord, after which it reports no key) is a damaged index here.
  SetCriticalMessageHook([source](const std::string& text, const std::string&) {
    Raise(kErrIndexDamaged, source, text);
  });
  const std::string catalog = CurrentPlatform().TempPath() + "qVXCatalog.ini";
  ConfigurationOutcome outcome;
  try {
    outcome = InitializeVBB();
  } catch (const BBError& e) {
    Raise(e.number(), e.source(), e.description() + " (" + catalog + ")");
  }
  switch (outcome.result) {
    case ConfigurationResult::kNoConfiguration:
      Raise(kErrObjectNotSet, source, "The data layer did not start: no " + catalog);
    case ConfigurationResult::kStartupError:
      RaiseStartupError(outcome);
    case ConfigurationResult::kRan:
      break;
  }
  if (!process.links) {
    const std::string server = process.system ? process.system->mUNCDrive : std::string();
    Raise(kErrObjectNotSet, source,
          "The system share " + SystemShareRoot(server) + " did not answer");
  }
  return *process.data_layer;
}

std::shared_ptr<cLogicalFile> OpenDataFile(const std::string& name, const char* source) {
  std::shared_ptr<cLogicalFile> file = LogicalFileArgument(name).Resolve();
  if (!file->OpenFile) {
    Raise(kErrObjectNotSet, source, "The data file of " + name + " could not be opened");
  }
  return file;
}

std::shared_ptr<cLogicalFile> OpenIndexFile(cBusinessBasic& bb, const std::string& name,
                                            const char* source) {
  std::shared_ptr<cLogicalFile> file = OpenDataFile(name, source);
  if (file->FileType != "I") {
    Raise(kErrInvalidCall, source,
          name + " is not an index file: its FileType is \"" + file->FileType + "\", not \"I\"");
  }
  const std::string header = bb.BlockReadFile(file->OpenFile, file->Position);
  const int32_t root = bb.Unpack("C", header, host_format::kRootBlockPos);
  if (root < 1 || root > file->LastRecord) {
    Raise(kErrIndexDamaged, source,
          IndexDamagedDescription(*file, 0) + " (root block " + PlainDecimal(root) +
              ", LastRecord " + PlainDecimal(file->LastRecord) + ")");
  }
  return file;
}

}  // namespace brimvale
