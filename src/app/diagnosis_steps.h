#ifndef BRIMVALE_APP_DIAGNOSIS_STEPS_H_
#define BRIMVALE_APP_DIAGNOSIS_STEPS_H_

// What the diagnosis's steps learn and pass on to the later ones, and the steps themselves, one
// family per file (diagnosis_configuration.cc, diagnosis_network.cc, ...).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/diagnosis.h"

namespace brimvale {

// One of the logical files the line test needs, as the links, directory and data files show it.
struct DiagnosedFile {
  std::string name;            // "LINEL"
  std::string resolution;      // "D1:FILE12" ("" when no link names it)
  std::string directory_path;  // "\\server\KELDLNK\D1\FILE12"
  std::string data_path;       // "\\server\KELDLNK\D1\FILEDB"
  bool entry_found = false;
  char type = ' ';
  int32_t position = 0;
  int32_t record_length = 0;
  int32_t last_record = 0;
  bool data_exists = false;
  bool sound = false;  // its headers make sense
};

class SmbShareBackend;

struct DiagnosisContext {
  Diagnosis* report = nullptr;
  // The SMB client the network and share steps share: one connection for the whole diagnosis
  // instead of one per step (each costs several round trips).
  std::shared_ptr<SmbShareBackend> smb;

  // configuration
  bool configured = false;    // every key there and of a valid shape
  bool server_known = false;  // Server holds a server name, whatever else is wrong
  std::string temp_dir;
  std::string catalog_path;
  std::string server;
  std::string catalog_share;  // the share's name
  std::string directory;
  std::string share_root;  // "" when the shares are reached over the network
  int timeout_ms = 10000;

  // the network path
  bool name_ok = false;
  bool port_ok = false;
  bool logon_ok = false;
  std::vector<std::string> addresses;
  // Windows: the error of opening the system share (0: it answered) and the system's words for
  // it, learnt once by the first network step (diagnosis_windows_errors.h).
  bool share_error_known = false;
  uint32_t share_error = 0;
  std::string share_error_text;

  // the host
  bool system_share_ok = false;
  bool terminal_map_found = false;
  bool links_read = false;
  std::vector<DiagnosedFile> files;  // LINEL, ELINEL, COMODI
  int32_t live_lines = 0;

  // A text a redacted report hides, under kind ("server", "address", "user", "path",
  // "computer"): numbered kinds get "<kind-N>".
  void Private(const std::string& text, const std::string& kind);
  DiagnosedFile* File(const std::string& name);
};

// Results.
DiagnosisStep StepOk(std::string found);
DiagnosisStep StepWarning(std::string found, std::string cause, std::string remedy);
DiagnosisStep StepFailed(std::string found, std::string cause, std::string remedy);
DiagnosisStep StepSkipped(std::string reason);

// The reason every skip after a missing configuration gives.
inline constexpr const char* kNoConfigurationSkip = "the configuration could not be read";
inline constexpr const char* kShareRootSkip = "a share root is set";

// The system share "\\server\KELDLNK\" of the configured server.
std::string SystemShareOf(const DiagnosisContext& context);
// Where a share path lies below the share root (empty without one), for the user to look.
std::string MappedPath(const DiagnosisContext& context, const std::string& share_path);

DiagnosisStep CheckConfiguration(DiagnosisContext& context);
DiagnosisStep CheckName(DiagnosisContext& context);
DiagnosisStep CheckPort(DiagnosisContext& context);
DiagnosisStep CheckLogon(DiagnosisContext& context);
DiagnosisStep CheckDataShare(DiagnosisContext& context);
DiagnosisStep CheckCatalogShare(DiagnosisContext& context);
DiagnosisStep CheckTerminalMap(DiagnosisContext& context);
DiagnosisStep CheckLinks(DiagnosisContext& context);
DiagnosisStep CheckDirectory(DiagnosisContext& context);
DiagnosisStep CheckDataFiles(DiagnosisContext& context);
DiagnosisStep CheckLines(DiagnosisContext& context);
DiagnosisStep CheckSpeed(DiagnosisContext& context);

}  // namespace brimvale

#endif  // BRIMVALE_APP_DIAGNOSIS_STEPS_H_
