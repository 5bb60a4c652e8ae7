#include "platform/file_line_reader.h"

#include <optional>
#include <string>

#include "platform/error.h"

namespace brimvale {

namespace {

constexpr size_t kChunk = 65536;

class FileLineReader : public TextReader {
 public:
  explicit FileLineReader(std::unique_ptr<RandomAccessFile> file)
      : file_(std::move(file)), opened_(file_->StatusAtOpen()) {}

  bool AtEndOfStream() override {
    Fill();
    return pos_ >= buffer_.size();
  }

  std::string ReadLine() override {
    std::string line;
    while (true) {
      Fill();
      if (pos_ >= buffer_.size()) break;
      size_t nl = buffer_.find('\n', pos_);
      if (nl == std::string::npos) {
        line.append(buffer_, pos_, std::string::npos);
        pos_ = buffer_.size();
        continue;
      }
      line.append(buffer_, pos_, nl - pos_);
      pos_ = nl + 1;
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

 private:
  // Refills the buffer when it is used up.
  void Fill() {
    if (pos_ < buffer_.size() || eof_) return;
    const size_t want = ReadableAt(opened_, offset_, kChunk);
    buffer_.resize(want);
    size_t got = 0;
    try {
      got = want == 0 ? 0 : file_->ReadAt(offset_, want, buffer_.data());
    } catch (...) {
      buffer_.clear();  // nothing of the failed read is handed out
      pos_ = 0;
      throw;
    }
    // A read ends short only at the end of the file: no need to ask again.
    if (got < want || want == 0) eof_ = true;
    buffer_.resize(got);
    offset_ += got;
    pos_ = 0;
  }

  std::unique_ptr<RandomAccessFile> file_;
  std::optional<OpenStatus> opened_;
  std::string buffer_;
  uint64_t offset_ = 0;
  size_t pos_ = 0;
  bool eof_ = false;
};

}  // namespace

std::unique_ptr<TextReader> MakeFileLineReader(std::unique_ptr<RandomAccessFile> file) {
  return std::make_unique<FileLineReader>(std::move(file));
}

}  // namespace brimvale
