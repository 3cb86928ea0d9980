// Buffered text output for the generated chain files: millions of numbers a
// second, where the stream or printf routes would spend most of the time
// parsing format strings.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

// Formatted output through one large buffer; a failure to create or write
// the file throws std::runtime_error naming it.
class TextWriter {
 public:
  explicit TextWriter(std::string path) : path_(std::move(path)), buffer_(new char[kSize]) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) throw std::runtime_error("cannot create " + path_);
  }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter() {
    if (file_ != nullptr) std::fclose(file_);
  }

  void put(char c) {
    room(1);
    buffer_[used_++] = c;
  }
  void put(const std::string& text) {
    room(text.size());
    text.copy(buffer_.get() + used_, text.size());
    used_ += text.size();
  }
  void putInt(std::int64_t value) {
    room(24);
    used_ = static_cast<std::size_t>(
        std::to_chars(buffer_.get() + used_, buffer_.get() + kSize, value).ptr - buffer_.get());
  }
  // value / 10^decimals, written with exactly that many decimals.
  void putFixed(std::int64_t value, int decimals) {
    if (decimals == 0) return putInt(value);
    if (value < 0) {
      put('-');
      value = -value;
    }
    std::int64_t scale = 1;
    for (int d = 0; d < decimals; ++d) scale *= 10;
    putInt(value / scale);
    put('.');
    std::int64_t fraction = value % scale;
    room(static_cast<std::size_t>(decimals));
    for (int d = decimals - 1; d >= 0; --d) {
      buffer_[used_ + static_cast<std::size_t>(d)] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    used_ += static_cast<std::size_t>(decimals);
  }

  // Writes what is left and closes; any failure on the way (a full disk)
  // is reported here rather than leaving a truncated file that looks whole.
  void close() {
    drain();
    const int status = std::fclose(file_);
    file_ = nullptr;
    if (status != 0) throw std::runtime_error("cannot write " + path_);
  }

 private:
  static constexpr std::size_t kSize = std::size_t{1} << 22;

  void room(std::size_t bytes) {
    if (used_ + bytes > kSize) drain();
  }
  void drain() {
    if (used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_) {
      throw std::runtime_error("cannot write " + path_);
    }
    used_ = 0;
  }

  std::string path_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::FILE* file_ = nullptr;
};

