#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// What a write does when the name is already taken.
enum class ExistingFile { replace, keep };

// Why a file could not be written: the errno, and the reason in plain words for the user.
struct FileWriteFailure {
    int code = 0;
    std::string reason;
};

// The start of the hidden name a write's bytes have until they take the file's name: a write cut off
// by a kill leaves such a file (".quorvel-save-" and eight random letters and digits) beside the file
// it was meant for, and nothing else.
inline constexpr std::string_view stagingFilePrefix = ".quorvel-save-";

// Writes `bytes` to `path` so that, whatever happens, `path` holds either its old content or all of
// the new: the bytes go to a hidden file in the same folder, are flushed to the disk, and only then
// take the name; the folder is flushed last so that the new name also lasts through a power cut. A
// failure removes the hidden file and leaves any old file as it was.
//
// Replacing keeps the old file's permission bits, and a link at `path` is followed (the file it points
// at is replaced, the link stays). A new file gets the usual mode, 0666 less the umask. With `keep` a
// taken name is never replaced, even one taken a moment before the rename: that fails with EEXIST.
std::optional<FileWriteFailure> writeFileAtomically(const std::string& path, std::string_view bytes,
                                                    ExistingFile existing = ExistingFile::replace);

// Writes all of `bytes` to `fd`, going on after a signal cuts a write short; false with errno set when
// the system refuses.
bool writeAll(int fd, std::string_view bytes);

}  // namespace quorvel
