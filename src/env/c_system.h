#ifndef BRIMVALE_ENV_C_SYSTEM_H_
#define BRIMVALE_ENV_C_SYSTEM_H_

#include <string>

namespace brimvale {

// System values of this computer and its server. Every share path of the data layer is built from
// mUNCDrive (the server) and mDirectory (the data directory below the system share).
class cSystem {
 public:
  std::string mUNCDrive;
  std::string mDirectory;
  std::string TerminalID;
  std::string ComputerName;
  std::string IP;

  // "\\" + mUNCDrive + "\KELDLNK\" + mDirectory, computed on each read.
  std::string KELDLNK() const { return "\\\\" + mUNCDrive + "\\KELDLNK\\" + mDirectory; }
  // "\\" + mUNCDrive + "\CATCON\", computed on each read.
  std::string CATCON() const { return "\\\\" + mUNCDrive + "\\CATCON\\"; }
};

}  // namespace brimvale

#endif  // BRIMVALE_ENV_C_SYSTEM_H_
