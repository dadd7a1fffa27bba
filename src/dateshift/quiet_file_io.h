#pragma once

#include "dateshift/quiet_file.h"

#include <exiv2/basicio.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::DateShiftEngine {

// exiv2's reading over an open QuietFile, so that exiv2 never opens the file by name (which
// would move its access date). Read-only: every write fails. exiv2 reads a few bytes at a time,
// so reads are served from a block read ahead, as a stdio stream would.
class QuietFileIo : public Exiv2::BasicIo {
public:
    QuietFileIo(const QuietFile& file, std::string path) : file(file), filePath(std::move(path)) {}
    ~QuietFileIo() override;

    int open() override;
    int close() override;
    long write(const Exiv2::byte* data, long count) override;
    long write(Exiv2::BasicIo& source) override;
    int putb(Exiv2::byte data) override;
    Exiv2::DataBuf read(long count) override;
    long read(Exiv2::byte* buffer, long count) override;
    int getb() override;
    void transfer(Exiv2::BasicIo& source) override;
    int seek(long offset, Position from) override;
    Exiv2::byte* mmap(bool writeable = false) override;
    int munmap() override;
    long tell() const override;
    size_t size() const override;
    bool isopen() const override;
    int error() const override;
    bool eof() const override;
    std::string path() const override;

private:
    static constexpr std::size_t blockSize = 16 << 10;

    const QuietFile& file;
    std::string filePath;
    long position = 0;
    bool atEnd = false;
    void* mapping = nullptr;
    std::vector<Exiv2::byte> block;
    long blockStart = 0;
};

}  // namespace quorvel::DateShiftEngine
