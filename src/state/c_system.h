#ifndef BRIMVALE_STATE_C_SYSTEM_H_
#define BRIMVALE_STATE_C_SYSTEM_H_

#include <string>

namespace brimvale {

// The root of a server's system share, "\\" + server + "\KELDLNK\": the links file, the terminal
// map and the data directories lie below it.
inline std::string SystemShareRoot(const std::string& server) {
  return "\\\\" + server + "\\KELDLNK\\";
}

// System values of this computer and its server. Every share path of the data layer is built from
// mUNCDrive (the server) and mDirectory (the data directory below the system share).
class cSystem {
 public:
  std::string mUNCDrive;
  std::string mDirectory;
  std::string TerminalID;
  std::string ComputerName;
  std::string IP;

  // "\\" + mUNCDrive + "\KELDLNK\", computed on each read.
  std::string SystemShare() const { return SystemShareRoot(mUNCDrive); }
  // "\\" + mUNCDrive + "\KELDLNK\" + mDirectory, computed on each read.
  std::string KELDLNK() const { return SystemShare() + mDirectory; }
  // "\\" + mUNCDrive + "\CATCON\", computed on each read.
  std::string CATCON() const { return "\\\\" + mUNCDrive + "\\CATCON\\"; }
};

}  // namespace brimvale

#endif  // BRIMVALE_STATE_C_SYSTEM_H_
