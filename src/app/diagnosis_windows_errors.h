#ifndef BRIMVALE_APP_DIAGNOSIS_WINDOWS_ERRORS_H_
#define BRIMVALE_APP_DIAGNOSIS_WINDOWS_ERRORS_H_

// On Windows, Windows itself resolves the server's name, connects, logs on with the user's own
// logon and opens the share; all the diagnosis learns is the error it reports. This one table says
// for each such error (as GetLastError and the WNet calls return it, and the few NTSTATUS codes
// that reach a program unmapped) which step of the diagnosis it fails, the likely cause and what to
// change. Free of Windows itself, so that it is tested on every build.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/diagnosis.h"

namespace brimvale {

struct WindowsNetworkError {
  uint32_t code;       // 1326; an NTSTATUS code as itself (0xC000A000)
  const char* name;    // "ERROR_LOGON_FAILURE"
  const char* step;    // the step it fails: "name", "port", "logon" or "data_share" (a share's)
  const char* cause;   // the likely cause, for a support person
  const char* remedy;  // what to change; "{server}", "{share}" and "{catalog}" are filled in
  // For an error of a later step: whether it shows that the server answered (so the steps before
  // it are ok). Not so for a path Windows did not find, which a missing server gives as well.
  bool answered = true;
};

// Every error of the table, each code once.
std::span<const WindowsNetworkError> WindowsNetworkErrors();

// The table's entry for code, also given as an HRESULT of a Windows error (0x8007xxxx);
// nullptr for an error the table does not know.
const WindowsNetworkError* FindWindowsNetworkError(uint32_t code);

// The failed step for error code, met opening share_root ("\\server\share\"): found names the
// share, the code, its name and the system's description (when given); cause and remedy come from
// the table, with the server, the share and the catalog file's path filled in. An error the table
// does not know fails with the code and description, and a remedy that says where to look.
DiagnosisStep WindowsErrorStep(uint32_t code, const std::string& description,
                               const std::string& share_root, const std::string& catalog_path);

// What the network steps "name", "port" and "logon" report on Windows, given the error of opening
// the system share (0 when it answered): the step the table gives the error fails as
// WindowsErrorStep makes it; a step before it is ok (Windows got that far; skipped when the error
// does not show that the server answered), a step after it is skipped. An error the table does not
// know fails the logon; name and port then say that Windows does those itself. An error of a
// share step leaves all three ok.
DiagnosisStep WindowsNetworkStep(std::string_view step, uint32_t code,
                                 const std::string& description, const std::string& share_root,
                                 const std::string& catalog_path);

// Windows only: the error of opening the folder share_root (0 when it answered), and the system's
// description of it. Elsewhere 0.
uint32_t WindowsShareError(const std::string& share_root, std::string* description);

}  // namespace brimvale

#endif  // BRIMVALE_APP_DIAGNOSIS_WINDOWS_ERRORS_H_
