#include "bb/file_arguments.h"

#include "logical/logical_open.h"
#include "physical/global_connectivity.h"
#include "platform/error.h"

namespace brimvale {

const std::shared_ptr<cLogicalFile>& LogicalFileArgument::Resolve() const {
  // An empty reference is not a logical file: it is looked up like a name (its text is empty).
  if (file_) return file_;
  if (const std::shared_ptr<cLogicalFile>* open = FindOpenLogicalFile(name_)) return *open;
  opened_ = LogicalOpen(name_);
  if (!opened_) Raise(kErrFileArgument, "LogicalOpen", "File not Found: \"" + name_ + "\"");
  return opened_;
}

std::shared_ptr<cOpenFile> OpenFileArgument::Resolve() const {
  if (is_object_) return file_;
  std::string path = name_;  // iOpenFile rewrites its argument; the caller's name stays as given
  return iOpenFile(path);
}

}  // namespace brimvale
