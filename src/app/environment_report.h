#ifndef BRIMVALE_APP_ENVIRONMENT_REPORT_H_
#define BRIMVALE_APP_ENVIRONMENT_REPORT_H_

// The environment part of a run's report.

#include <cstdint>
#include <string>
#include <string_view>

namespace brimvale {

// How many environment strings a run lists.
inline constexpr int32_t kEnvironmentLines = 40;

// What the value of a variable whose name suggests a secret is shown as.
inline constexpr const char* kMaskedValue = "********";
// What a secret inside a value is shown as; the rest of the value stays readable.
inline constexpr const char* kMaskedPart = "****";

// Appends to List4 the first 40 environment strings of the process ("NAME=value", in the
// process's own order, secrets masked); an index past the last variable appends an empty line, so
// List4 always receives exactly 40 lines.
void ReportEnvironment();

// Whether a variable's name suggests that its value is a secret. Letters are compared in ASCII
// only (never by the user's locale, which makes no capital I of i in Turkish). Words are the
// parts of the name between '_', '-' and its ends. The name is secret when it
//  - contains PASSWORD, PASSWD, PASSPHRASE, SECRET, TOKEN, CREDENTIAL, PRIVATE, APIKEY, COOKIE,
//    CONNECTION_STRING, CONNECTIONSTRING or WEBHOOK anywhere;
//  - has one of the words PASS, PWD, PW, PAT, KEY, AUTH, AUTHORIZATION or DSN (KEY_FILE,
//    LDAP_BIND_PW, GH_PAT; but not KEYBOARD, PATH or GIT_AUTHOR_NAME);
//  - ends in PASS or PWD (SSHPASS, DBPWD), but for the words ending in PASS that name no
//    password (COMPASS, BYPASS ..., and ASKPASS, the program that asks for one);
//  - ends in the word SESSION (a session key, BW_SESSION);
// and it is not one of PWD and OLDPWD (folders), SSH_AUTH_SOCK (a socket's path) or
// DESKTOP_SESSION (the desktop's name). XAUTHORITY, the path of the display's cookie file, is
// shown: AUTH is not a word of it.
bool IsSecretName(std::string_view name);

// The value of the variable name as the report shows it, the secrets it holds masked and the rest
// kept:
//  - the user information of a URL: "scheme://user:****@host/..." (a bare "scheme://****@host"
//    when it holds no ':'); it ends at the last '@' before the first '/' or blank after "://",
//    so a password's unencoded '?', '#' or '@' is masked with it;
//  - the value of a key=value pair (in a connection string, a URL's query, an option) whose key is
//    password, pwd, pass, AccountKey, SharedAccessKey, sig or a secret name as above, in any
//    letter case: up to the next ';' or '&' (a quoted value to its closing quote);
//  - the body of a PEM block whose label holds PRIVATE KEY, between its BEGIN and END lines;
//  - for BRIMVALE_SMB_USER and USER, read as "user%password": what follows the '%'.
std::string MaskedValue(std::string_view name, std::string_view value);

// An environment string as the report shows it: "NAME=" and kMaskedValue when the name suggests
// a secret, otherwise "NAME=" and MaskedValue. List4 is written to the log and copied to the
// catalog share, where others read it, so a password must not reach it; every output (List4, the
// log, the JSON, the windows) shows List4 as this made it. An empty secret stays empty, and a
// string without '=' is shown as it is.
std::string MaskedEnvironmentString(const std::string& entry);

// The lblOS caption: "OS is " followed by the variable OS ("" when unset).
std::string OsCaption();

}  // namespace brimvale

#endif  // BRIMVALE_APP_ENVIRONMENT_REPORT_H_
