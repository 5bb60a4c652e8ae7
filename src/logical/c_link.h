#ifndef BRIMVALE_LOGICAL_C_LINK_H_
#define BRIMVALE_LOGICAL_C_LINK_H_

#include <string>

namespace brimvale {

// One entry of the links file.
class cLink {
 public:
  std::string LinkFile;        // ":" + directory + ":" + name
  std::string ResolutionFile;  // directory file path below the system share, ":" as separator
};

}  // namespace brimvale

#endif  // BRIMVALE_LOGICAL_C_LINK_H_
