#include "app/environment_report.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "state/process_state.h"

namespace brimvale {

namespace {

// Secret wherever they stand in a name: few names hold them but for a secret. A webhook's URL is
// its own password.
constexpr std::string_view kSecretParts[] = {
    "PASSWORD",         "PASSWD",  "PASSPHRASE", "SECRET", "TOKEN",
    "CREDENTIAL",       "PRIVATE", "APIKEY",     "COOKIE", "CONNECTION_STRING",
    "CONNECTIONSTRING", "WEBHOOK"};
// Secret only as whole words: as parts they are in PATH, KEYBOARD, MONKEY, AUTHOR.
constexpr std::string_view kSecretWords[] = {"PASS", "PWD",           "PW", "PAT", "KEY",
                                             "AUTH", "AUTHORIZATION", "DSN"};
// Secret also at the end of a name's last word (SSHPASS, DBPWD).
constexpr std::string_view kSecretEndings[] = {"PASS", "PWD"};
// Words that end in PASS and name no password: ordinary words, and ASKPASS, the program that
// asks for one (SSH_ASKPASS, GIT_ASKPASS).
constexpr std::string_view kPassWords[] = {"ASKPASS",  "BYPASS",  "COMPASS",  "ENCOMPASS",
                                           "OVERPASS", "SURPASS", "TRESPASS", "UNDERPASS"};
// Names that match a rule above but hold no secret.
constexpr std::string_view kPlainNames[] = {"PWD", "OLDPWD", "SSH_AUTH_SOCK", "DESKTOP_SESSION"};
// Keys of a value's pairs that are secret besides the secret names: connection strings name
// their password PWD, which as a variable is the current folder.
constexpr std::string_view kSecretKeys[] = {"PASSWORD",        "PWD", "PASS", "ACCOUNTKEY",
                                            "SHAREDACCESSKEY", "SIG"};
// Variables read as "user%password".
constexpr std::string_view kUserPercentPassword[] = {"BRIMVALE_SMB_USER", "USER"};

template <size_t N>
bool OneOf(std::string_view text, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), text) != std::end(list);
}

// Upper case of ASCII letters only: in Turkish the locale's capital of i is not I, and
// "credential" would then not hold CREDENTIAL.
std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::vector<std::string_view> Words(std::string_view name) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("_-", start);
    if (end == std::string_view::npos) end = name.size();
    if (end > start) words.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

bool IsSecretKey(std::string_view key) {
  return OneOf(AsciiUpper(key), kSecretKeys) || IsSecretName(key);
}

// Replaces text[begin, end) by the mask and gives the position after it; an empty part stays.
size_t Mask(std::string& text, size_t begin, size_t end) {
  if (begin >= end) return end;
  text.replace(begin, end - begin, kMaskedPart);
  return begin + std::string_view(kMaskedPart).size();
}

void MaskPrivateKeys(std::string& value) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kDashes = "-----";
  size_t from = 0;
  while (true) {
    const size_t begin = value.find(kBegin, from);
    if (begin == std::string::npos) return;
    const size_t label = begin + kBegin.size();
    const size_t label_end = value.find(kDashes, label);
    if (label_end == std::string::npos) return;
    const size_t body = label_end + kDashes.size();
    from = body;
    if (AsciiUpper(std::string_view(value).substr(label, label_end - label)).find("PRIVATE KEY") ==
        std::string::npos) {
      continue;  // a certificate or public key is no secret
    }
    size_t end = value.find("-----END ", body);
    if (end == std::string::npos) end = value.size();
    from = Mask(value, body, end);
  }
}

void MaskUrlUserInfo(std::string& value) {
  size_t from = 0;
  while (true) {
    const size_t scheme_end = value.find("://", from);
    if (scheme_end == std::string::npos) return;
    const size_t start = scheme_end + 3;
    size_t end = value.find_first_of("/ \t\r\n", start);
    if (end == std::string::npos) end = value.size();
    const size_t at = std::string_view(value).substr(start, end - start).rfind('@');
    if (at != std::string::npos) {
      const size_t colon = std::string_view(value).substr(start, at).find(':');
      const size_t secret = colon == std::string::npos ? start : start + colon + 1;
      end = Mask(value, secret, start + at) + (end - (start + at));
    }
    from = end;
  }
}

void MaskSecretPairs(std::string& value) {
  size_t segment = 0;
  while (segment < value.size()) {
    size_t end = value.find_first_of(";&", segment);
    if (end == std::string::npos) end = value.size();
    for (size_t equals = value.find('=', segment); equals < end;
         equals = value.find('=', equals + 1)) {
      size_t key_end = equals;
      while (key_end > segment && value[key_end - 1] == ' ') --key_end;
      size_t key_begin = key_end;
      while (key_begin > segment &&
             std::string_view(" \t?,").find(value[key_begin - 1]) == std::string_view::npos) {
        --key_begin;
      }
      if (key_begin == key_end ||
          !IsSecretKey(std::string_view(value).substr(key_begin, key_end - key_begin))) {
        continue;
      }
      size_t secret = value.find_first_not_of(' ', equals + 1);
      if (secret == std::string::npos || secret > end) secret = end;
      if (secret < value.size() && (value[secret] == '\'' || value[secret] == '"')) {
        // A quoted value may hold ';' and '&'.
        const size_t close = value.find(value[secret], secret + 1);
        if (close != std::string::npos) {
          end = value.find_first_of(";&", close + 1);
          if (end == std::string::npos) end = value.size();
        }
      }
      end = Mask(value, secret, end);
      break;
    }
    segment = end + 1;
  }
}

void MaskUserPercentPassword(std::string_view name, std::string& value) {
  if (!OneOf(AsciiUpper(name), kUserPercentPassword)) return;
  const size_t percent = value.find('%');
  if (percent != std::string::npos) Mask(value, percent + 1, value.size());
}

}  // namespace

bool IsSecretName(std::string_view name) {
  const std::string upper = AsciiUpper(name);
  if (OneOf(upper, kPlainNames)) return false;
  for (std::string_view part : kSecretParts) {
    if (upper.find(part) != std::string::npos) return true;
  }
  const std::vector<std::string_view> words = Words(upper);
  for (std::string_view word : words) {
    if (OneOf(word, kSecretWords)) return true;
  }
  if (words.empty()) return false;
  const std::string_view last = words.back();
  if (!upper.ends_with(last)) return false;  // the name ends in a separator
  for (std::string_view ending : kSecretEndings) {
    if (last.ends_with(ending) && !OneOf(last, kPassWords)) return true;
  }
  return last == "SESSION";
}

std::string MaskedValue(std::string_view name, std::string_view value) {
  std::string shown(value);
  MaskPrivateKeys(shown);
  MaskUrlUserInfo(shown);
  MaskSecretPairs(shown);
  MaskUserPercentPassword(name, shown);
  return shown;
}

std::string MaskedEnvironmentString(const std::string& entry) {
  const size_t equals = entry.find('=');
  if (equals == std::string::npos || equals + 1 == entry.size()) return entry;
  const std::string_view name = std::string_view(entry).substr(0, equals);
  if (IsSecretName(name)) return entry.substr(0, equals + 1) + kMaskedValue;
  return entry.substr(0, equals + 1) +
         MaskedValue(name, std::string_view(entry).substr(equals + 1));
}

void ReportEnvironment() {
  for (int32_t index = 1; index <= kEnvironmentLines; ++index) {
    AppendLine(ListId::kList4, MaskedEnvironmentString(CurrentPlatform().EnvironmentString(index)));
  }
}

std::string OsCaption() { return "OS is " + CurrentPlatform().Environment("OS"); }

}  // namespace brimvale
