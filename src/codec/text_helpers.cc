#include "codec/text_helpers.h"

#include <array>

#include "platform/cp1252.h"

namespace brimvale {

namespace {

// Packed text uses the first 40 characters of the alphabet: 40 * 40 * 40 = 64000 fits in 2 bytes.
constexpr size_t kPackedAlphabetSize = 40;

// Position of the first occurrence of needle in hay at or after from; npos when none. With
// ignore_case, needle is already upper-cased (Split does it once for all its pieces).
size_t Find(std::string_view hay, std::string_view needle, size_t from, bool ignore_case) {
  if (!ignore_case) return hay.find(needle, from);
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    // Letters of the code page compare alike in either case (é and É).
    while (k < needle.size() && UpperCp1252(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string Crm(std::string& Source, std::string_view alphabet) {
  const size_t remainder = Source.size() % 3;
  if (remainder != 0) Source.append(3 - remainder, ' ');

  // Index of every byte value: its first position in the alphabet, 0 when absent.
  std::array<uint8_t, 256> index{};
  const size_t used = alphabet.size() < kPackedAlphabetSize ? alphabet.size() : kPackedAlphabetSize;
  for (size_t i = used; i-- > 0;)
    index[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);

  std::string packed(Source.size() / 3 * 2, '\0');
  for (size_t g = 0; g < Source.size() / 3; ++g) {
    const uint32_t v = index[static_cast<unsigned char>(Source[3 * g])] * 1600u +
                       index[static_cast<unsigned char>(Source[3 * g + 1])] * 40u +
                       index[static_cast<unsigned char>(Source[3 * g + 2])];
    packed[2 * g] = static_cast<char>(v >> 8);
    packed[2 * g + 1] = static_cast<char>(v & 0xFFu);
  }
  return packed;
}

std::string Ucm(std::string& Source, std::string_view alphabet) {
  if (Source.size() % 2 != 0) Source.push_back('\0');
  // Written in place: every packed text field of a record is decoded here.
  std::string text(Source.size() / 2 * 3, '\0');
  char* out = text.data();
  const char* letters = alphabet.data();
  const size_t letter_count = alphabet.size();
  const auto word = [&](size_t p) {
    return static_cast<uint32_t>(static_cast<unsigned char>(Source[p])) << 8 |
           static_cast<unsigned char>(Source[p + 1]);
  };
  if (letter_count >= kPackedAlphabetSize) {
    // The usual alphabet: the second and third indexes (below 40) are always letters; only the
    // first can be 40 (v of 64000 and above), and such an index appends nothing.
    for (size_t p = 0; p < Source.size(); p += 2) {
      const uint32_t v = word(p);
      if (v / 1600 < kPackedAlphabetSize) *out++ = letters[v / 1600];
      *out++ = letters[(v / 40) % 40];
      *out++ = letters[v % 40];
    }
  } else {
    // A short alphabet: an index past its end appends nothing.
    for (size_t p = 0; p < Source.size(); p += 2) {
      const uint32_t v = word(p);
      for (uint32_t i : {v / 1600, (v / 40) % 40, v % 40}) {
        if (i < letter_count) *out++ = letters[i];
      }
    }
  }
  text.resize(static_cast<size_t>(out - text.data()));
  return text;
}

void StrPos(int32_t& Location, std::string_view Source, std::string_view Target) {
  if (Source.empty()) {
    Location = 0;
    return;
  }
  const size_t at = Source.find(Target);
  Location = at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

std::string Trun(std::string_view Source, int32_t flgRemoveControlCharacters) {
  return std::string(TrunView(Source, flgRemoveControlCharacters));
}

std::string_view TrunView(std::string_view Source, int32_t flgRemoveControlCharacters) {
  size_t end = Source.size();
  if (flgRemoveControlCharacters == 0) {
    while (end > 0 && Source[end - 1] == ' ') --end;
  } else {
    // Blanks first: host fields are padded with them.
    while (end > 0) {
      const char c = Source[end - 1];
      if (c != ' ' && c != '\0' && c != '\t' && c != '\n' && c != '\r') break;
      --end;
    }
  }
  return Source.substr(0, end);
}

int32_t Max(int32_t Var1, int32_t Var2) { return Var1 > Var2 ? Var1 : Var2; }
int32_t Min(int32_t Var1, int32_t Var2) { return Var1 < Var2 ? Var1 : Var2; }

std::vector<std::string> Split(std::string_view Expression, std::string_view Delimiter,
                               int32_t Limit, int32_t Compare) {
  std::vector<std::string> kept;
  if (Expression.empty() || Limit == 0) return kept;
  if (Delimiter.empty()) {
    // Nothing to split at: the whole expression is the one piece (every text "contains" an empty
    // delimiter, so the dropping rule does not apply).
    kept.emplace_back(Expression);
    return kept;
  }
  const bool ignore_case = Compare != 0;
  std::string upper_delimiter;
  if (ignore_case) {
    upper_delimiter.assign(Delimiter);
    for (char& c : upper_delimiter) c = UpperCp1252(c);
  }
  const std::string_view needle = ignore_case ? std::string_view(upper_delimiter) : Delimiter;
  size_t start = 0;
  int32_t made = 0;
  while (true) {
    // The last allowed piece holds the rest unsplit; a Limit below 1 other than 0 means no limit.
    if (Limit >= 1 && made == Limit - 1) break;
    const size_t at = Find(Expression, needle, start, ignore_case);
    if (at == std::string_view::npos) break;
    // A piece ended by the first delimiter after its start cannot hold one (in either compare
    // mode); only the rest below can.
    if (at > start) kept.emplace_back(Expression.substr(start, at - start));
    ++made;
    start = at + Delimiter.size();
  }
  const std::string_view rest = Expression.substr(start);
  if (!rest.empty() && rest.find(Delimiter) == std::string_view::npos) kept.emplace_back(rest);
  return kept;
}

void F() {}

void H(const std::string& Data) { static_cast<void>(Data); }

bool IsControlByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
         byte == 0x90 || byte == 0x9D;
}

std::string EscapeControlBytes(std::string_view host_text, ControlEscapes escapes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(host_text.size());
  for (const char c : host_text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\\' && escapes.double_backslash) {
      out += "\\\\";
    } else if (IsControlByte(b) && !(b == '\t' && escapes.keep_tab)) {
      out += {'\\', 'x', kDigits[b >> 4], kDigits[b & 0x0Fu]};
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool FlagFromText(std::string_view text) { return text == "Y"; }

std::string FlagToText(bool flag) { return flag ? "Y" : "N"; }

}  // namespace brimvale
