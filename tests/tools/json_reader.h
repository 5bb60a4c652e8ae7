/*
 * Parses JSON text into a tree of Json values by recursive descent. Parse builds a reader over the
 * caller's string, reads one value, skips trailing whitespace and throws if any characters remain.
 * The reader holds only a reference to the text and a cursor that every helper advances. Peek
 * skips whitespace before each token, Value dispatches on the first significant character, and
 * String decodes escapes through Hex4 and AppendUtf8.
 */
#ifndef BRIMVALE_TESTS_TOOLS_JSON_READER_H_
#define BRIMVALE_TESTS_TOOLS_JSON_READER_H_

// A small strict JSON reader for checking program output: objects keep their member order,
// numbers are held as doubles, \u escapes (surrogate pairs included) become UTF-8.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brimvale::testing {

// Holds one value; only the fields matching type are filled, and the rest keep their defaults.
struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject } type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;                            // array
  std::vector<std::pair<std::string, Json>> members;  // object, in order

  // Uses at, so an index past the end throws std::out_of_range.
  const Json& operator[](size_t i) const { return items.at(i); }
  const Json& operator[](const std::string& key) const {
    // Scans linearly and returns the first member with that name, so with duplicate keys the
    // earliest one wins.
    for (const auto& [name, value] : members)
      if (name == key) return value;
    throw std::out_of_range("no member " + key);
  }
};

class JsonReader {
 public:
  static Json Parse(const std::string& text) {
    JsonReader reader(text);
    Json value = reader.Value();
    reader.Blanks();
    // For example, "1 2" stops with the cursor on the 2, so it throws here.
    if (reader.at_ != text.size()) throw std::runtime_error("trailing characters");
    return value;
  }

 private:
  explicit JsonReader(const std::string& text) : s_(text) {}

  void Blanks() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t'))
      ++at_;
  }
  // Skips whitespace but does not consume the character it returns.
  char Peek() {
    Blanks();
    if (at_ >= s_.size()) throw std::runtime_error("unexpected end");
    return s_[at_];
  }
  void Expect(char c) {
    if (Peek() != c)
      throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(at_));
    ++at_;
  }
  // Does not skip whitespace itself; Value relies on the Peek just before it.
  bool Literal(const char* word) {
    const std::string w(word);
    if (s_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  Json Value() {
    Json v;
    const char c = Peek();
    if (c == '{') {
      v.type = Json::Type::kObject;
      ++at_;
      if (Peek() == '}') {
        ++at_;
        return v;
      }
      do {
        std::string key = String();
        Expect(':');
        v.members.emplace_back(std::move(key), Value());
      } while (Peek() == ',' && ++at_);
      Expect('}');
    } else if (c == '[') {
      v.type = Json::Type::kArray;
      ++at_;
      if (Peek() == ']') {
        ++at_;
        return v;
      }
      do {
        v.items.push_back(Value());
      } while (Peek() == ',' && ++at_);
      Expect(']');
    } else if (c == '"') {
      v.type = Json::Type::kString;
      v.text = String();
    } else if (Literal("null")) {
    } else if (Literal("true")) {
      v.type = Json::Type::kBool;
      v.boolean = true;
    } else if (Literal("false")) {
      v.type = Json::Type::kBool;
    } else {
      v.type = Json::Type::kNumber;
      size_t used = 0;
      // stod reads the longest numeric prefix and reports its length in used; for "12]" it yields
      // 12 with used 2, leaving the bracket for the caller.
      v.number = std::stod(s_.substr(at_), &used);
      if (used == 0) throw std::runtime_error("bad value");
      at_ += used;
    }
    return v;
  }

  static void AppendUtf8(std::string& out, uint32_t cp) {
    // For example, cp 0xE9 takes the two-byte branch: 0xC0|3 gives 0xC3, and 0x80|0x29 gives 0xA9.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  uint32_t Hex4() {
    // Needs four characters after the cursor.
    if (at_ + 4 > s_.size()) throw std::runtime_error("short escape");
    const uint32_t v = static_cast<uint32_t>(std::stoul(s_.substr(at_, 4), nullptr, 16));
    at_ += 4;
    return v;
  }

  std::string String() {
    Expect('"');
    std::string out;
    while (true) {
      if (at_ >= s_.size()) throw std::runtime_error("open string");
      const char c = s_[at_++];
      if (c == '"') return out;
      // Bytes at or above 0x80 fall through and are copied unchanged, so UTF-8 in the input passes
      // straight into out.
      if (static_cast<unsigned char>(c) < 0x20) throw std::runtime_error("raw control character");
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = s_.at(at_++);
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(at_, 2, "\\u") == 0) {
            at_ += 2;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4() - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          throw std::runtime_error("bad escape");
      }
    }
  }

  // This is a reference to the caller's text, so the text must outlive the reader, as it does
  // within Parse.
  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_TOOLS_JSON_READER_H_
