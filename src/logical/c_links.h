#ifndef BRIMVALE_LOGICAL_C_LINKS_H_
#define BRIMVALE_LOGICAL_C_LINKS_H_

#include <memory>
#include <string>

#include "codec/keyed_table.h"
#include "logical/c_link.h"

namespace brimvale {

// The links table. Creating it with Load() reads "\\" + mUNCDrive + "\KELDLNK\LINKSFILE" (created
// empty when missing, except in read-only mode, where a missing file raises 53), stores each record
// under its LinkFile (the first of equal names wins) and lists every record with a name in List2.
class cLinks : public KeyedTable<cLink> {
 public:
  cLinks() = default;

  // Loads LINKSFILE into a new table. Raises the errors of opening or reading the file.
  static std::shared_ptr<cLinks> Load();

  std::shared_ptr<cLink> Add(std::string LinkFile, std::string ResolutionFile,
                             const std::string& sKey);
};

}  // namespace brimvale

#endif  // BRIMVALE_LOGICAL_C_LINKS_H_
