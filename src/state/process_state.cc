#include "state/process_state.h"

#include "platform/error.h"
#include "state/c_system.h"
#include "state/default_platform.h"

namespace brimvale {

namespace {

class DiscardingSink : public ProgressSink {
 public:
  void Append(ListId, const std::string&) override {}
  int32_t Count(ListId) const override { return 0; }
  std::string Item(ListId, int32_t) const override { return std::string(); }
};

DiscardingSink& Discard() {
  static DiscardingSink sink;
  return sink;
}

}  // namespace

ProcessState::ProcessState() : sink(&Discard()), platform(&DefaultPlatform()) {}

ProcessState::~ProcessState() = default;

ProcessState& Process() {
  // Never destroyed: tables released at exit would otherwise close files through a table that
  // static destruction may already have taken down.
  static ProcessState* state = new ProcessState();
  return *state;
}

void ResetProcess() {
  ProcessState& state = Process();
  state.data_layer.reset();  // its teardown releases the tables
  state.open_files.reset();
  state.links.reset();
  state.logical_files.reset();
  state.zar_info.reset();
  state.system.reset();
  state.files.CloseAll();
  state.code_alphabet = kDefaultCodeAlphabet;
  state.read_only = false;
  state.read_snapshot.reset();
  state.line_test_progress = nullptr;
  state.sink = &Discard();
  state.platform = &DefaultPlatform();
}

cSystem& CurrentSystem() {
  const auto& system = Process().system;
  if (!system) RaiseStandard(kErrObjectNotSet);
  return *system;
}

}  // namespace brimvale
