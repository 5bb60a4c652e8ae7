#include "app/diagnosis_windows_errors.h"

#include <array>
#include <cstdio>

#include "app/diagnosis_steps.h"

#if defined(_WIN32)
// clang-format off
#include <windows.h>
// clang-format on
#undef CopyFile

#include "platform/windows/windows_file.h"
#endif

namespace brimvale {

namespace {

// Remedies shared by several errors.
constexpr const char* kCheckName =
    "Check the spelling of Server in {catalog}; try \"ping {server}\" and opening \\\\{server}\\ "
    "in Explorer; use the server's address in Server when its name is not known here.";
constexpr const char* kCheckReach =
    "Check that the server {server} is running and on the network, and that no firewall between "
    "them blocks TCP port 445 (file sharing).";
constexpr const char* kCheckProtocol =
    "Have the server offer SMB 2 or later with signing enabled (Samba: server min protocol = "
    "SMB2, server signing = auto); try again, and look at the server's log.";
constexpr const char* kAccountAdmin =
    "Ask the administrator of the user accounts (of the domain, or of the server {server} for a "
    "local account) to put the account right; then log on to Windows again.";
constexpr const char* kNewPassword =
    "Change the password (Ctrl+Alt+Del, Change a password, or as the administrator says); then "
    "log on to Windows again and run the diagnosis.";
constexpr const char* kShareRights =
    "Ask the host's administrator to let this Windows user use share {share} on {server}, for "
    "reading and writing.";

// clang-format off
constexpr auto kErrors = std::to_array<WindowsNetworkError>({
    // The name: Windows finds no server by that name.
    {51, "ERROR_REM_NOT_LIST", "name",
     "Windows cannot find the server {server} on the network: the name is unknown, or the server "
     "is off", kCheckName},
    {52, "ERROR_DUP_NAME", "name",
     "another computer on the network uses the same name as this one or the server",
     "Give one of the two computers another name; ask the network's administrator."},
    {53, "ERROR_BAD_NETPATH", "name",
     "Windows found no server {server} offering file sharing: the name does not resolve, or the "
     "server is off, unreachable or not sharing files",
     "Check the spelling of Server in {catalog} and try \"ping {server}\"; check that the server "
     "is running and that no firewall blocks TCP port 445."},
    {1203, "ERROR_NO_NET_OR_BAD_PATH", "name",
     "no network component of this computer knows the path: the server's name is misspelt, or "
     "the network is not started", kCheckName},
    {1222, "ERROR_NO_NETWORK", "name",
     "this computer is not connected to a network, or its network is not started",
     "Connect this computer to the network (cable, Wi-Fi, VPN) and run the diagnosis again."},

    // The port: the server's address is known, but no connection is made.
    {54, "ERROR_NETWORK_BUSY", "port",
     "the network or the server is too busy to take the connection",
     "Try again in a few minutes; if it stays, ask the network's administrator."},
    {121, "ERROR_SEM_TIMEOUT", "port",
     "the server {server} did not answer in time: it is off or overloaded, or a firewall drops "
     "the connection", kCheckReach},
    {1225, "ERROR_CONNECTION_REFUSED", "port",
     "the server {server} refused the connection: its file sharing is not running, or a firewall "
     "rejects TCP port 445",
     "Start the file sharing service on the server (Samba: smbd), or open TCP port 445 to it."},
    {1231, "ERROR_NETWORK_UNREACHABLE", "port",
     "the server's network cannot be reached from this computer (no route to it)",
     "Check this computer's network connection and VPN, and the route to the server {server}."},
    {1232, "ERROR_HOST_UNREACHABLE", "port",
     "the server {server} cannot be reached: it is off, or the network between them is down",
     kCheckReach},
    {1234, "ERROR_PORT_UNREACHABLE", "port",
     "nothing answers on the server's file sharing port", kCheckReach},
    {1236, "ERROR_CONNECTION_ABORTED", "port",
     "this computer broke the connection off: a firewall or security program here may block it",
     "Check the firewall and security programs of this computer for rules on TCP port 445."},

    // The logon: Windows reached the server, which refused this user, this computer or the way
    // they talk.
    {58, "ERROR_BAD_NET_RESP", "logon",
     "the server {server} cannot do what Windows asks: it may speak only SMB 1, which Windows no "
     "longer uses", kCheckProtocol},
    {59, "ERROR_UNEXP_NET_ERR", "logon",
     "the connection to {server} broke off while it was set up: the server may speak only SMB 1, "
     "or refuse the signing Windows requires, or the network drops it", kCheckProtocol},
    {64, "ERROR_NETNAME_DELETED", "logon",
     "the server {server} dropped the connection while it was set up: most often Windows requires "
     "SMB signing (as Windows 11 24H2 does) and the server does not sign, or the server speaks "
     "only SMB 1", kCheckProtocol},
    {69, "ERROR_TOO_MANY_SESS", "logon",
     "the server {server} takes no more sessions",
     "Close other connections to the server, or ask its administrator to raise its limit."},
    {71, "ERROR_REQ_NOT_ACCEP", "logon",
     "the server {server} takes no more connections (a Windows desktop system serves 20 at most)",
     "Close other connections to the server, or put the share on a server system."},
    {86, "ERROR_INVALID_PASSWORD", "logon",
     "the server refused the password of this Windows user",
     "Log on to Windows with the right password, or connect once with the right user and "
     "password: net use \\\\{server}\\{share} /user:<user>; or save them in Credential Manager."},
    {1208, "ERROR_EXTENDED_ERROR", "logon",
     "the network client reported an error of its own: often the server refused the SMB signing "
     "or the protocol this computer requires", kCheckProtocol},
    {1219, "ERROR_SESSION_CREDENTIAL_CONFLICT", "logon",
     "this computer is already connected to {server} as another user (a mapped drive or an open "
     "Explorer window), and Windows allows one user per server",
     "Disconnect the other connections to the server (net use, then net use \\\\{server}\\<share> "
     "/delete, or log off), and connect again with one user for every share of {server}."},
    {1244, "ERROR_NOT_AUTHENTICATED", "logon",
     "this computer's user was not authenticated to the server",
     "Log on to Windows again, or connect once with a user the server knows: net use "
     "\\\\{server}\\{share} /user:<user>."},
    {1265, "ERROR_DOWNGRADE_DETECTED", "logon",
     "Windows stopped the connection because the server's answers looked tampered with: often a "
     "server that does not sign, or a device in between that changes the traffic",
     kCheckProtocol},
    {1272, "ERROR_SMB_GUEST_LOGON_BLOCKED", "logon",
     "the server lets only guests in, and this computer's security policy blocks unauthenticated "
     "guest access (the default since Windows 10 1709 and in Windows 11)",
     "Give the share a user account with a password on the host and connect with it (net use "
     "\\\\{server}\\{share} /user:<user>, or Credential Manager); enabling insecure guest logons "
     "by policy works too but is not safe."},
    {1311, "ERROR_NO_LOGON_SERVERS", "logon",
     "no domain controller can check this user's logon right now",
     "Connect to the company network (or its VPN) so that a domain controller can be reached, "
     "then log on to Windows again."},
    {1312, "ERROR_NO_SUCH_LOGON_SESSION", "logon",
     "this program runs without a user's logon that could be passed on to the server (as a "
     "service, or started with other credentials)",
     "Run the test as the user who works with the business system, from that user's desktop."},
    {1326, "ERROR_LOGON_FAILURE", "logon",
     "the server does not know this user, or the password is wrong",
     "Connect once with the user and password the host gives: net use \\\\{server}\\{share} "
     "/user:<user> (or save them in Credential Manager); ask the host's administrator for the "
     "account."},
    {1327, "ERROR_ACCOUNT_RESTRICTION", "logon",
     "the account may not log on this way: an empty password, or a restriction of the account",
     kAccountAdmin},
    {1328, "ERROR_INVALID_LOGON_HOURS", "logon",
     "the account may not log on at this time of day", kAccountAdmin},
    {1329, "ERROR_INVALID_WORKSTATION", "logon",
     "the account may not log on from this computer", kAccountAdmin},
    {1330, "ERROR_PASSWORD_EXPIRED", "logon",
     "the account's password has expired", kNewPassword},
    {1331, "ERROR_ACCOUNT_DISABLED", "logon",
     "the account is disabled", kAccountAdmin},
    {1385, "ERROR_LOGON_TYPE_NOT_GRANTED", "logon",
     "the account lacks the right to reach the server over the network",
     "Ask the server's administrator to grant this user \"Access this computer from the network\" "
     "on {server}."},
    {1396, "ERROR_WRONG_TARGET_NAME", "logon",
     "the server's Kerberos name does not match the name in Server (an alias, or an address)",
     "Set Server in {catalog} to the server's own name as the domain knows it, not an alias."},
    {1398, "ERROR_TIME_SKEW", "logon",
     "the clocks of this computer and of the server or domain controller differ too much for "
     "Kerberos", "Set this computer's clock right (Settings, Time, Sync now), and the server's."},
    {1789, "ERROR_TRUSTED_RELATIONSHIP_FAILURE", "logon",
     "this computer's trust with its domain is broken",
     "Ask the domain's administrator to join this computer to the domain again."},
    {1793, "ERROR_ACCOUNT_EXPIRED", "logon",
     "the account has expired", kAccountAdmin},
    {1907, "ERROR_PASSWORD_MUST_CHANGE", "logon",
     "the account's password must be changed before the first logon", kNewPassword},
    {1909, "ERROR_ACCOUNT_LOCKED_OUT", "logon",
     "the account is locked out, after too many wrong passwords",
     "Wait for the lock to end or ask the administrator to unlock the account; then look for a "
     "saved wrong password (Credential Manager, mapped drives) that keeps locking it."},
    {1935, "ERROR_AUTHENTICATION_FIREWALL_FAILED", "logon",
     "the domain's selective authentication does not let this user reach {server}",
     "Ask the domain's administrator to allow this user to authenticate to {server}."},
    {2202, "NERR_BadUsername", "logon",
     "the user name given for the connection is not valid",
     "Correct the user name saved for {server} (Credential Manager, or net use /user:)."},
    {2242, "NERR_PasswordExpired", "logon",
     "the account's password has expired", kNewPassword},
    {0xC000A000, "STATUS_INVALID_SIGNATURE", "logon",
     "this computer requires SMB signing (as Windows 11 24H2 does) and the server {server} does "
     "not sign its messages",
     "Enable signing on the server (Samba: server signing = auto or mandatory); only if that "
     "cannot be done, the administrator may stop requiring signing on this computer."},
    {0xC05D0002, "STATUS_SMB_GUEST_LOGON_BLOCKED", "logon",
     "the server lets only guests in, and this computer's security policy blocks unauthenticated "
     "guest access",
     "Give the share a user account with a password on the host and connect with it (net use "
     "\\\\{server}\\{share} /user:<user>)."},

    // A share: the server answered this user, but not for this share.
    {2, "ERROR_FILE_NOT_FOUND", "data_share",
     "the share {share} was not found on {server}",
     "Have the host's administrator export share {share}, or correct the share's name in "
     "{catalog}.",
     false},
    {3, "ERROR_PATH_NOT_FOUND", "data_share",
     "the share {share} was not found on {server}",
     "Have the host's administrator export share {share}, or correct the share's name in "
     "{catalog}.",
     false},
    {5, "ERROR_ACCESS_DENIED", "data_share",
     "this Windows user may not open share {share} on {server}", kShareRights},
    {65, "ERROR_NETWORK_ACCESS_DENIED", "data_share",
     "the server refuses this user network access to share {share}", kShareRights},
    {66, "ERROR_BAD_DEV_TYPE", "data_share",
     "\\\\{server}\\{share} is no folder share (a printer's, or another kind)",
     "Correct the share's name in {catalog}."},
    {67, "ERROR_BAD_NET_NAME", "data_share",
     "the server {server} answered, but has no share {share} (or hides it from this user)",
     "Have the host's administrator export share {share} to this user, or correct the share's "
     "name in {catalog}."},
    {70, "ERROR_SHARING_PAUSED", "data_share",
     "the server has paused share {share}",
     "Ask the host's administrator to resume sharing {share}."},
    {1920, "ERROR_CANT_ACCESS_FILE", "data_share",
     "Windows cannot follow the share's folder (a link on the host that leads nowhere)",
     "Ask the host's administrator to check the folder behind share {share}."},
    {2250, "NERR_UseNotFound", "data_share",
     "the connection to \\\\{server}\\{share} no longer exists (a mapped drive that was cut off)",
     "Connect the share again (net use, or Explorer), then run the diagnosis again."},
});
// clang-format on

int StepRank(std::string_view step) {
  if (step == "name") return 1;
  if (step == "port") return 2;
  if (step == "logon") return 3;
  return 4;  // a share's step
}

void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// "\\server\share\": the server and the share.
std::pair<std::string, std::string> ServerAndShare(const std::string& share_root) {
  std::string rest = share_root.rfind("\\\\", 0) == 0 ? share_root.substr(2) : share_root;
  const size_t slash = rest.find('\\');
  if (slash == std::string::npos) return {rest, std::string()};
  std::string share = rest.substr(slash + 1);
  while (!share.empty() && share.back() == '\\') share.pop_back();
  return {rest.substr(0, slash), share};
}

std::string Code(uint32_t code) {
  char text[16];
  if (code >= 0x10000) {
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  } else {
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(code));
  }
  return text;
}

}  // namespace

std::span<const WindowsNetworkError> WindowsNetworkErrors() { return kErrors; }

const WindowsNetworkError* FindWindowsNetworkError(uint32_t code) {
  // HRESULT_FROM_WIN32: 0x8007xxxx carries the Windows error in its low 16 bits.
  if ((code & 0xFFFF0000u) == 0x80070000u) code &= 0xFFFFu;
  for (const WindowsNetworkError& error : WindowsNetworkErrors()) {
    if (error.code == code) return &error;
  }
  return nullptr;
}

DiagnosisStep WindowsErrorStep(uint32_t code, const std::string& description,
                               const std::string& share_root, const std::string& catalog_path) {
  const WindowsNetworkError* error = FindWindowsNetworkError(code);
  const auto [server, share] = ServerAndShare(share_root);
  std::string found = "Windows could not open " + share_root + ": error " + Code(code);
  if (error != nullptr) found += std::string(" (") + error->name + ")";
  if (!description.empty()) found += ": " + description;
  auto filled = [&](std::string text) {
    ReplaceAll(text, "{server}", server);
    ReplaceAll(text, "{share}", share);
    ReplaceAll(text, "{catalog}", catalog_path);
    return text;
  };
  if (error == nullptr) {
    return StepFailed(found, "Windows gave an error this diagnosis does not know",
                      filled("Open \\\\{server}\\{share} in Explorer to see what Windows says, "
                             "and look the error up; check Server in {catalog}."));
  }
  return StepFailed(found, filled(error->cause), filled(error->remedy));
}

DiagnosisStep WindowsNetworkStep(std::string_view step, uint32_t code,
                                 const std::string& description, const std::string& share_root,
                                 const std::string& catalog_path) {
  const int rank = StepRank(step);
  const WindowsNetworkError* error = code == 0 ? nullptr : FindWindowsNetworkError(code);
  const int failing = code == 0 ? 5 : error != nullptr ? StepRank(error->step) : 3;
  const auto [server, share] = ServerAndShare(share_root);
  if (rank == failing) return WindowsErrorStep(code, description, share_root, catalog_path);
  if (rank > failing) {
    return StepSkipped(failing == 1 ? "the server's name did not resolve"
                                    : "the server's file sharing port could not be reached");
  }
  if (error != nullptr && !error->answered) {
    return StepSkipped("Windows did not say whether the server answered; the " +
                       std::string(error->step) + " step shows what it reported");
  }
  if (code != 0 && error == nullptr) {
    return StepSkipped(rank == 1 ? "Windows resolves the name itself here; the logon step shows "
                                   "what Windows reported"
                                 : "Windows connects to the server itself here; the logon step "
                                   "shows what Windows reported");
  }
  switch (rank) {
    case 1:
      return StepOk("Windows found the server " + server + ": it answered when " + share_root +
                    " was opened");
    case 2:
      return StepOk("the server " + server + " answered on its file sharing port");
    default:
      return StepOk("Windows logged on to " + server + " with this user's own Windows logon");
  }
}

#if defined(_WIN32)

uint32_t WindowsShareError(const std::string& share_root, std::string* description) {
  if (::GetFileAttributesW(WidePath(share_root).c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
  const DWORD error = ::GetLastError();
  if (description != nullptr) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) ::LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                             wide.back() == L'.')) {
      wide.pop_back();
    }
    *description = NarrowText(wide);
  }
  return error == 0 ? ERROR_GEN_FAILURE : error;
}

#else

uint32_t WindowsShareError(const std::string&, std::string* description) {
  if (description != nullptr) description->clear();
  return 0;
}

#endif

}  // namespace brimvale
