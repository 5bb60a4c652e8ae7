#include "platform/file_line_reader.h"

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
        continue;
      }
      line.append(rest.substr(0, nl));
      pos_ += nl + 1;
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  // The rest as it stands, a buffer at a time, with no line to build.
  void ReadRest(std::string& text) override {
    for (Fill(); pos_ < filled_; Fill()) {
      text.append(buffer_.get() + pos_, filled_ - pos_);
      pos_ = filled_;
    }
  }

 private:
  // Refills the buffer when it is used up. The buffer is as large as the largest read so far and
  // is not cleared first: a short text would otherwise pay for a whole chunk.
  void Fill() {
    if (pos_ < filled_ || eof_) return;
    const size_t want = ReadableAt(opened_, offset_, opened_ ? kChunk : ask_);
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

}  // namespace brimvale
