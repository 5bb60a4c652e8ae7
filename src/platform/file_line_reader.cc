#include "platform/file_line_reader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace brimvale {

namespace {

constexpr size_t kChunk = 65536;
// The first read of a text whose length the open did not give. Each later read asks for four
// times as much, up to kChunk: a short text (the ini is read once for every key) needs no large
// buffer, and a long one is still read in large pieces.
constexpr size_t kFirstAsk = 1024;

// What a limit's error names when the reader is not told the file's name.
constexpr const char* kUnnamed = "a text file";

std::string LimitDescription(const std::string& shown, bool line) {
  return StandardDescription(kErrPathFileAccess) + ": " + shown +
         (line ? " has a line longer than " + std::to_string(kMaxTextLineBytes) +
                     " bytes, the longest a text line may be"
               : " is longer than " + std::to_string(kMaxTextFileBytes) +
                     " bytes, the most a text file may hold");
}

[[noreturn]] void RaiseLimit(bool line) {
  Raise(kErrPathFileAccess, "Read", LimitDescription(kUnnamed, line));
}

class FileLineReader : public TextReader {
 public:
  explicit FileLineReader(std::unique_ptr<RandomAccessFile> file)
      : file_(std::move(file)), opened_(file_->StatusAtOpen()) {}

  bool AtEndOfStream() override {
    Fill();
    return pos_ >= filled_;
  }

  std::string ReadLine() override {
    std::string line;
    while (true) {
      Fill();
      if (pos_ >= filled_) break;
      const std::string_view rest(buffer_.get() + pos_, filled_ - pos_);
      size_t nl = rest.find('\n');
      if (nl == std::string_view::npos) {
        line.append(rest);
        pos_ = filled_;
        if (line.size() > kMaxTextLineBytes) RaiseLimit(true);
        continue;
      }
      line.append(rest.substr(0, nl));
      pos_ += nl + 1;
      break;
    }
    if (line.size() > kMaxTextLineBytes) RaiseLimit(true);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  // The rest as it stands, a buffer at a time, with no line to build (the line limit is checked
  // all the same). It starts where a line does.
  void ReadRest(std::string& text) override {
    size_t line = 0;  // bytes of the line being read, so far
    for (Fill(); pos_ < filled_; Fill()) {
      const std::string_view piece(buffer_.get() + pos_, filled_ - pos_);
      size_t at = 0;
      for (size_t nl = piece.find('\n'); nl != std::string_view::npos;
           at = nl + 1, nl = piece.find('\n', at)) {
        if (line + (nl - at) > kMaxTextLineBytes) RaiseLimit(true);
        line = 0;
      }
      line += piece.size() - at;
      if (line > kMaxTextLineBytes) RaiseLimit(true);
      text.append(piece);
      pos_ = filled_;
    }
  }

 private:
  // Refills the buffer when it is used up. The buffer is as large as the largest read so far and
  // is not cleared first: a short text would otherwise pay for a whole chunk.
  void Fill() {
    if (pos_ < filled_ || eof_) return;
    // Up to one byte past the limit, which tells a text that passes it.
    const size_t want = ReadableAt(opened_, offset_,
                                   static_cast<size_t>(std::min<uint64_t>(
                                       opened_ ? kChunk : ask_, kMaxTextFileBytes + 1 - offset_)));
    if (!opened_ && ask_ < kChunk) ask_ *= 4;
    if (want > capacity_) {
      buffer_ = std::make_unique_for_overwrite<char[]>(want);
      capacity_ = want;
    }
    filled_ = 0;  // nothing of a failed read is handed out
    pos_ = 0;
    const size_t got = want == 0 ? 0 : file_->ReadAt(offset_, want, buffer_.get());
    // A read ends short only at the end of the file: no need to ask again.
    if (got < want || want == 0) eof_ = true;
    filled_ = got;
    offset_ += got;
    if (offset_ > kMaxTextFileBytes) {
      eof_ = true;
      filled_ = 0;
      RaiseLimit(false);
    }
  }

  std::unique_ptr<RandomAccessFile> file_;
  std::optional<OpenStatus> opened_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;     // bytes buffer_ holds
  size_t ask_ = kFirstAsk;  // the next read's size when the open gave no length
  size_t filled_ = 0;       // bytes of buffer_ from the last read
  uint64_t offset_ = 0;
  size_t pos_ = 0;
  bool eof_ = false;
};

}  // namespace

std::unique_ptr<TextReader> MakeFileLineReader(std::unique_ptr<RandomAccessFile> file) {
  return std::make_unique<FileLineReader>(std::move(file));
}

void RaiseNamedIfTextLimit(const BBError& error, const std::string& shown) {
  if (error.number() != kErrPathFileAccess) return;
  for (const bool line : {false, true}) {
    if (error.description() == LimitDescription(kUnnamed, line)) {
      Raise(error.number(), error.source(), LimitDescription(shown, line));
    }
  }
}

}  // namespace brimvale
