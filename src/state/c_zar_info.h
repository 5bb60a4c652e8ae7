#ifndef BRIMVALE_STATE_C_ZAR_INFO_H_
#define BRIMVALE_STATE_C_ZAR_INFO_H_

#include <cstdint>
#include <string>

namespace brimvale {

// The catalog configuration as read from qVXCatalog.ini by InitializeVBB.
class cZarInfo {
 public:
  std::string Server;
  std::string DataShare;
  std::string CatalogShare;  // "\\" + Server + "\" + value + "\"
  std::string Directory;
  std::string TerminalID;
  int32_t CustomerNumber = 0;
};

}  // namespace brimvale

#endif  // BRIMVALE_STATE_C_ZAR_INFO_H_
