#ifndef BRIMVALE_PLATFORM_INI_READER_H_
#define BRIMVALE_PLATFORM_INI_READER_H_

// Private-profile (ini) values, read the way the configuration file has always been read:
// "[section]" headers and "key=value" lines; section and key names compare without regard to
// letter case; blanks and tabs around names and values are dropped, and one pair of double quotes
// around a whole value is removed; lines starting with ';' are comments; CR LF line ends are
// accepted. The first matching key of the first section that has it wins. A missing section or
// key gives "". A value is cut to its first 99 characters (it is read through a buffer of 100) and
// ends at a NUL byte.

#include <string>
#include <string_view>

namespace brimvale {

inline constexpr size_t kIniValueLimit = 99;

std::string IniValue(std::string_view text, std::string_view section, std::string_view key);

class Platform;

// The value of key in section of the ini file, read through platform's OpenText (so a platform's
// own routing of the path applies). Private-profile reading reports nothing: a file that cannot be
// opened gives "", and a read error ends the text where it stopped. Only a file past the text
// reader's limits (file_line_reader.h: 1 MiB, lines of 128 KiB) raises: 75, naming the file.
std::string ReadIniValue(Platform& platform, const std::string& file, std::string_view section,
                         std::string_view key);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_INI_READER_H_
