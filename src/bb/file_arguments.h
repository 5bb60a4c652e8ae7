#ifndef BRIMVALE_BB_FILE_ARGUMENTS_H_
#define BRIMVALE_BB_FILE_ARGUMENTS_H_

// The file arguments of the Business Basic interface: either an open object or a name. Callers
// pass whichever they hold; the facade resolves it before forwarding.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "codec/variant.h"
#include "logical/c_logical_file.h"
#include "physical/c_open_file.h"

namespace brimvale {

// A logical file: a cLogicalFile or a logical file name (bare "LINEL" or link key ":D1:LINEL").
// A Variant is taken as its text. An empty reference (nullptr) is not a logical file: it is
// resolved like the empty name, which names no file.
class LogicalFileArgument {
 public:
  LogicalFileArgument(std::shared_ptr<cLogicalFile> file)  // NOLINT(runtime/explicit)
      : file_(std::move(file)) {}
  LogicalFileArgument(std::nullptr_t) {}                         // NOLINT(runtime/explicit)
  LogicalFileArgument(const std::string& name) : name_(name) {}  // NOLINT(runtime/explicit)
  LogicalFileArgument(std::string_view name) : name_(name) {}    // NOLINT(runtime/explicit)
  LogicalFileArgument(const char* name) : name_(name) {}         // NOLINT(runtime/explicit)
  // Raises 13 for a list.
  LogicalFileArgument(const Variant& name) : name_(name.ToText()) {}  // NOLINT(runtime/explicit)

  // The object itself, or the file LogicalOpen finds for the name (opening it on first use; it
  // stays in the logical-file table). Raises -10 "LogicalOpen" "File not Found: "<name>"" when
  // LogicalOpen finds nothing, and the errors of LogicalOpen. For a name already open this is
  // the table's own pointer, not a copy (every record read by name comes here): it stays valid
  // while this argument lives and the logical-file table is unchanged, which holds for the
  // duration of one engine call.
  const std::shared_ptr<cLogicalFile>& Resolve() const;

 private:
  std::shared_ptr<cLogicalFile> file_;
  mutable std::shared_ptr<cLogicalFile> opened_;  // a file LogicalOpen opened for the name
  std::string name_;
};

// A physical file: a cOpenFile (nullptr included) or a file name (a bare name in the data
// directory, or a share path).
class OpenFileArgument {
 public:
  OpenFileArgument(std::shared_ptr<cOpenFile> file)  // NOLINT(runtime/explicit)
      : file_(std::move(file)), is_object_(true) {}
  OpenFileArgument(std::nullptr_t) : is_object_(true) {}           // NOLINT(runtime/explicit)
  OpenFileArgument(const std::string& name) : name_(name) {}       // NOLINT(runtime/explicit)
  OpenFileArgument(std::string_view name) : name_(name) {}         // NOLINT(runtime/explicit)
  OpenFileArgument(const char* name) : name_(name) {}              // NOLINT(runtime/explicit)
  OpenFileArgument(const Variant& name) : name_(name.ToText()) {}  // NOLINT(runtime/explicit)

  // The object itself, or what iOpenFile gives for a copy of the name (the table's descriptor or
  // a newly opened file; nullptr when the file cannot be opened). The name held here, and so the
  // caller's variable, is never rewritten. Raises the errors of iOpenFile's path step.
  std::shared_ptr<cOpenFile> Resolve() const;

 private:
  std::shared_ptr<cOpenFile> file_;
  std::string name_;
  bool is_object_ = false;
};

}  // namespace brimvale

#endif  // BRIMVALE_BB_FILE_ARGUMENTS_H_
