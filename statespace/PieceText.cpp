#include "statespace/PieceText.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Read past a piece's nominal end in steps of at least this much.
constexpr std::size_t kStep = std::size_t{64} << 10;
// How far a piece's text may grow beyond its nominal size: a record or a
// line longer than this is left to the single reader.
constexpr std::size_t kOverrun = std::size_t{16} << 20;

}  // namespace

bool PieceText::readMore(std::size_t bytes) {
  if (at_end_) return false;
  if (size_ + bytes > limit_) bytes = limit_ > size_ ? limit_ - size_ : 0;
  if (bytes == 0) return false;
  if (size_ + bytes > capacity_) {
    const std::size_t capacity = std::max(size_ + bytes, std::min(limit_, 2 * capacity_));
    auto larger = std::make_unique_for_overwrite<char[]>(capacity + 1);
    if (size_ != 0) std::memcpy(larger.get(), data_.get(), size_);
    data_ = std::move(larger);
    capacity_ = capacity;
  }
  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t n = pread(fd_, data_.get() + size_ + got, bytes - got,
                            static_cast<off_t>(base_ + static_cast<long long>(size_ + got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      data_[size_ + got] = '\0';
      size_ += got;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  size_ += got;
  data_[size_] = '\0';
  if (got < bytes || base_ + static_cast<long long>(size_) >= file_size_) {
    // A file that shrank since its size was taken ends where reading did.
    at_end_ = true;
    file_size_ = base_ + static_cast<long long>(size_);
  }
  return got != 0;
}

bool PieceText::extend() {
  return readMore(std::max(kStep, std::min(size_, limit_ / 4)));
}

long long PieceText::lineStartFrom(long long offset) {
  if (offset <= base_) return base_;
  for (std::size_t at = static_cast<std::size_t>(offset - 1 - base_);;) {
    const char* hold = data_.get();
    const void* newline = at < size_ ? std::memchr(hold + at, '\n', size_ - at) : nullptr;
    if (newline != nullptr) {
      return base_ + (static_cast<const char*>(newline) - hold) + 1;
    }
    at = std::max(at, size_);
    if (at_end_) return file_size_;
    if (!extend()) return at_end_ ? file_size_ : -1;
  }
}

bool PieceText::read(int fd, long long file_size, long long area_start, long long from,
                     long long to) {
  fd_ = fd;
  file_size_ = file_size;
  // The byte before the nominal start says whether a line starts there.
  base_ = from > area_start ? from - 1 : from;
  size_ = 0;
  at_end_ = base_ >= file_size;
  const std::size_t nominal = static_cast<std::size_t>(std::max<long long>(0, to - base_));
  limit_ = nominal + kOverrun;
  if (!data_) {
    capacity_ = std::min(limit_, nominal + kStep);
    data_ = std::make_unique_for_overwrite<char[]>(capacity_ + 1);
  }
  data_[0] = '\0';
  if (!at_end_ && !readMore(nominal + kStep) && !at_end_) return false;
  start_ = from > area_start ? lineStartFrom(from) : from;
  if (start_ < 0) return false;
  stop_ = to >= file_size ? file_size : lineStartFrom(to);
  if (stop_ < 0) return false;
  return true;
}
