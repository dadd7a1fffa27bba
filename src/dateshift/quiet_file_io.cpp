/*
 * Serves exiv2's reads from an already open QuietFile through positional reads, so the object
 * keeps its own position and end-of-file flag instead of a file offset. Small reads are copied out
 * of one read-ahead block that starts at `blockStart`, and a read of a block's size or more goes
 * straight into the caller's buffer. mmap maps the whole file read-only when it is first asked
 * for, and munmap, close and the destructor release that mapping. Every write answers 0 or EOF.
 */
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
    // The read-ahead block is kept, because it records its own start and so still matches the file
    // at any position.
    position = 0;
    atEnd = false;
    return file.isOpen() ? 0 : 1;
}

int QuietFileIo::close() { return munmap(); }

long QuietFileIo::write(const Exiv2::byte*, long) { return 0; }

long QuietFileIo::write(Exiv2::BasicIo&) { return 0; }

int QuietFileIo::putb(Exiv2::byte) { return EOF; }

Exiv2::DataBuf QuietFileIo::read(long count) {
    Exiv2::DataBuf buffer(count);
    const long got = read(buffer.pData_, count);
    // On a short read `size_` shrinks to the bytes actually got, so the buffer can hold fewer than
    // `count`.
    buffer.size_ = got;
    return buffer;
}

long QuietFileIo::read(Exiv2::byte* buffer, long count) {
    if (count <= 0) return 0;
    long done = 0;
    while (done < count) {
        // This is the position inside the cached block. With blockStart 16384, a full block and
        // position 20000, offset is 3616 and up to 12768 bytes can be copied from it.
        const long offset = position - blockStart;
        if (offset >= 0 && offset < static_cast<long>(block.size())) {
            const long take = std::min(count - done, static_cast<long>(block.size()) - offset);
            std::memcpy(buffer + done, block.data() + offset, static_cast<std::size_t>(take));
            done += take;
            position += take;
            continue;
        }
        // The loop stops after this direct read whether or not it filled the request, and the
        // cached block is left as it was.
        if (count - done >= static_cast<long>(blockSize)) {  // a large read goes straight to the file
            const auto got = static_cast<long>(file.readAt(static_cast<std::uint64_t>(position), buffer + done, static_cast<std::size_t>(count - done)));
            done += got;
            position += got;
            break;
        }
        block.resize(blockSize);
        // The block keeps only what readAt returned. At end of file the block is empty, the loop
        // stops, and done < count.
        block.resize(file.readAt(static_cast<std::uint64_t>(position), block.data(), blockSize));
        blockStart = position;
        if (block.empty()) break;
    }
    // eof() stays set until open or a successful seek clears it.
    if (done < count) atEnd = true;
    return done;
}

int QuietFileIo::getb() {
    Exiv2::byte value = 0;
    return read(&value, 1) == 1 ? value : EOF;
}

void QuietFileIo::transfer(Exiv2::BasicIo&) { throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "QuietFileIo::transfer"); }

int QuietFileIo::seek(long offset, Position from) {
    const long base = from == beg ? 0 : from == cur ? position : static_cast<long>(size());
    const long target = base + offset;
    if (target < 0) return 1;
    // Seeking exactly to size() is allowed. Going beyond it fails and sets atEnd, but the position
    // does not change.
    if (target > static_cast<long>(size())) {
        atEnd = true;
        return 1;
    }
    position = target;
    atEnd = false;
    return 0;
}

// exiv2 maps TIFF-based files (camera raw) whole; only the pages it reads are then loaded.
Exiv2::byte* QuietFileIo::mmap(bool writeable) {
    if (writeable) throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "QuietFileIo::mmap for writing");
    // A zero-size file is never mapped, so the call returns null. Later calls return the same
    // mapping.
    if (mapping == nullptr && size() > 0) {
        void* mapped = ::mmap(nullptr, size(), PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
        if (mapped == MAP_FAILED) throw Exiv2::Error(Exiv2::kerCallFailed, filePath, "mmap", "QuietFileIo::mmap");
        mapping = mapped;
    }
    return static_cast<Exiv2::byte*>(mapping);
}

int QuietFileIo::munmap() {
    if (mapping == nullptr) return 0;
    // The length passed is size() at this moment. `mapping` is cleared even when unmapping fails,
    // so a second call returns 0.
    const int result = ::munmap(mapping, size());
    mapping = nullptr;
    return result == 0 ? 0 : 1;
}

long QuietFileIo::tell() const { return position; }

size_t QuietFileIo::size() const { return static_cast<size_t>(file.size()); }

bool QuietFileIo::isopen() const { return file.isOpen(); }

int QuietFileIo::error() const { return 0; }

bool QuietFileIo::eof() const { return atEnd; }

std::string QuietFileIo::path() const { return filePath; }

}  // namespace quorvel::DateShiftEngine
