/*
 * Creates a new, uniquely named folder below parent. On POSIX, mkdtemp replaces the six X's and
 * makes the folder with owner-only access. Elsewhere, random six-character names are tried with
 * create_directory. Every failure ends at the Raise.
 */
#include "platform/private_directory.h"

#include <random>
#include <system_error>

#include "platform/error.h"

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace brimvale {

std::filesystem::path MakePrivateDirectory(const std::filesystem::path& parent,
                                           const std::string& prefix) {
#ifndef _WIN32
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  // mkdtemp rewrites the X's inside pattern, so the returned pattern names the folder it made.
  if (::mkdtemp(pattern.data()) != nullptr) return pattern;
#else
  // A new name each try; create_directory reports whether this call made the folder.
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // sizeof counts the closing zero, so sizeof - 2 is 35, the index of the last of the 36 letters
  // and digits.
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    std::error_code error;
    const std::filesystem::path path = parent / name;
    if (std::filesystem::create_directory(path, error)) return path;
    // A false result with no error means the name was taken, so another is tried; a real error or
    // 100 taken names ends the attempts.
    if (error) break;
  }
#endif
  Raise(kErrPathFileAccess, "MakePrivateDirectory",
        "Cannot create a folder below " + parent.string());
}

}  // namespace brimvale
