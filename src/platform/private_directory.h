#ifndef BRIMVALE_PLATFORM_PRIVATE_DIRECTORY_H_
#define BRIMVALE_PLATFORM_PRIVATE_DIRECTORY_H_

#include <filesystem>
#include <string>

namespace brimvale {

// Creates a new folder below parent named prefix followed by six random letters and digits, that
// no other process made (on POSIX readable by its owner only), and returns it. Raises 75 (source
// "MakePrivateDirectory") when no such folder can be made.
std::filesystem::path MakePrivateDirectory(const std::filesystem::path& parent,
                                           const std::string& prefix);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_PRIVATE_DIRECTORY_H_
