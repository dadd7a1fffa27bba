#include "dateshift/quiet_file_io.h"

#include <exiv2/error.hpp>

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quorvel::DateShiftEngine {

// Positions, end of file and seeking past the end behave as in exiv2's MemIo, which its readers
// are made for.
QuietFileIo::~QuietFileIo() { munmap(); }

int QuietFileIo::open() {
    position_ = 0;
    eof_ = false;
    return file_.isOpen() ? 0 : 1;
}

int QuietFileIo::close() { return munmap(); }

long QuietFileIo::write(const Exiv2::byte*, long) { return 0; }

long QuietFileIo::write(Exiv2::BasicIo&) { return 0; }

int QuietFileIo::putb(Exiv2::byte) { return EOF; }

Exiv2::DataBuf QuietFileIo::read(long count) {
    Exiv2::DataBuf buffer(count);
    const long got = read(buffer.pData_, count);
    buffer.size_ = got;
    return buffer;
}

long QuietFileIo::read(Exiv2::byte* buffer, long count) {
    if (count <= 0) return 0;
    long done = 0;
    while (done < count) {
        const long offset = position_ - blockStart_;
        if (offset >= 0 && offset < static_cast<long>(block_.size())) {
            const long take = std::min(count - done, static_cast<long>(block_.size()) - offset);
            std::memcpy(buffer + done, block_.data() + offset, static_cast<std::size_t>(take));
            done += take;
            position_ += take;
            continue;
        }
        if (count - done >= static_cast<long>(blockSize)) {  // a large read goes straight to the file
            const auto got = static_cast<long>(file_.readAt(static_cast<std::uint64_t>(position_), buffer + done, static_cast<std::size_t>(count - done)));
            done += got;
            position_ += got;
            break;
        }
        block_.resize(blockSize);
        block_.resize(file_.readAt(static_cast<std::uint64_t>(position_), block_.data(), blockSize));
        blockStart_ = position_;
        if (block_.empty()) break;
    }
    if (done < count) eof_ = true;
    return done;
}

int QuietFileIo::getb() {
    Exiv2::byte value = 0;
    return read(&value, 1) == 1 ? value : EOF;
}

void QuietFileIo::transfer(Exiv2::BasicIo&) { throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "QuietFileIo::transfer"); }

int QuietFileIo::seek(long offset, Position from) {
    const long base = from == beg ? 0 : from == cur ? position_ : static_cast<long>(size());
    const long target = base + offset;
    if (target < 0) return 1;
    if (target > static_cast<long>(size())) {
        eof_ = true;
        return 1;
    }
    position_ = target;
    eof_ = false;
    return 0;
}

// exiv2 maps TIFF-based files (camera raw) whole; only the pages it reads are then loaded.
Exiv2::byte* QuietFileIo::mmap(bool writeable) {
    if (writeable) throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "QuietFileIo::mmap for writing");
    if (mapped_ == nullptr && size() > 0) {
        void* mapped = ::mmap(nullptr, size(), PROT_READ, MAP_PRIVATE, file_.descriptor(), 0);
        if (mapped == MAP_FAILED) throw Exiv2::Error(Exiv2::kerCallFailed, path_, "mmap", "QuietFileIo::mmap");
        mapped_ = mapped;
    }
    return static_cast<Exiv2::byte*>(mapped_);
}

int QuietFileIo::munmap() {
    if (mapped_ == nullptr) return 0;
    const int result = ::munmap(mapped_, size());
    mapped_ = nullptr;
    return result == 0 ? 0 : 1;
}

long QuietFileIo::tell() const { return position_; }

size_t QuietFileIo::size() const { return static_cast<size_t>(file_.size()); }

bool QuietFileIo::isopen() const { return file_.isOpen(); }

int QuietFileIo::error() const { return 0; }

bool QuietFileIo::eof() const { return eof_; }

std::string QuietFileIo::path() const { return path_; }

}  // namespace quorvel::DateShiftEngine
