#include "engine/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

const char* fileKindName(unsigned mode) {
    switch (mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFLNK: return "a symbolic link";
    default: return "not a regular file";
    }
}

std::string byteCountText(uint64_t bytes) {
    if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1ull << 10) && bytes % (1ull << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

namespace {

// `prefix` > 0 reads only that many bytes from the start (fewer if the file
// is shorter), whatever the file's size.
template <class Buffer>
FileReadResult readInto(const std::string& path, uint64_t limit, Buffer& out, uint64_t prefix = 0) {
    out.clear();
    FileReadResult r;
    // O_NONBLOCK: opening a FIFO without a writer (or a device) must not wait;
    // for a regular file it changes nothing. O_NOCTTY: a terminal at the path
    // never becomes ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        r.status = err == ENOENT || err == ENOTDIR ? FileReadStatus::Missing : FileReadStatus::Failed;
        r.why = std::strerror(err);
        return r;
    }
    const auto finish = [&](FileReadStatus status, std::string why) {
        ::close(fd);
        if (status != FileReadStatus::Read) out.clear();
        r.status = status;
        r.why = std::move(why);
        return r;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) return finish(FileReadStatus::Failed, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return finish(FileReadStatus::NotRegular, std::string("is ") + fileKindName(st.st_mode));
    const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    const std::string tooLarge = "is larger than " + byteCountText(limit);
    if (prefix > 0) {
        out.resize(static_cast<size_t>(std::min(size, prefix)));
        size_t have = 0;
        while (have < out.size()) {
            const ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + have, out.size() - have);
            if (n > 0) have += static_cast<size_t>(n);
            else if (n == 0) break;
            else if (errno != EINTR) return finish(FileReadStatus::Failed, std::strerror(errno));
        }
        out.resize(have);
        return finish(FileReadStatus::Read, {});
    }
    if (size > limit) return finish(FileReadStatus::TooLarge, tooLarge);

    // Sized from fstat, then read to the end: a file that grows while it is
    // read is still held to the limit. The end is found with a small buffer
    // of its own, so that the bytes are held at their size, not at the
    // doubled capacity a grown vector would keep (assets stay held for long).
    out.resize(static_cast<size_t>(size));
    size_t have = 0;
    char probe[4096];
    for (;;) {
        const bool full = have == out.size();
        if (full && have > limit) return finish(FileReadStatus::TooLarge, tooLarge);
        char* into = full ? probe : reinterpret_cast<char*>(out.data()) + have;
        const ssize_t n = ::read(fd, into, full ? sizeof probe : out.size() - have);
        if (n > 0) {
            if (full) out.insert(out.end(), probe, probe + n);
            have += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            return finish(FileReadStatus::Failed, std::strerror(errno));
        }
    }
    if (have > limit) return finish(FileReadStatus::TooLarge, tooLarge);
    out.resize(have);
    return finish(FileReadStatus::Read, {});
}

}  // namespace

FileReadResult readRegularFile(const std::string& path, uint64_t limit, std::string& out) {
    return readInto(path, limit, out);
}

FileReadResult readRegularFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& out) {
    return readInto(path, limit, out);
}

FileReadResult readRegularFileStart(const std::string& path, uint64_t bytes, std::vector<uint8_t>& out) {
    return readInto(path, bytes, out, bytes == 0 ? 1 : bytes);
}

FileBytes::FileBytes(FileBytes&& o) noexcept
    : map_(o.map_), mapSize_(o.mapSize_), owned_(std::move(o.owned_)) {
    o.map_ = nullptr;
    o.mapSize_ = 0;
}

FileBytes& FileBytes::operator=(FileBytes&& o) noexcept {
    if (this != &o) {
        reset();
        map_ = o.map_;
        mapSize_ = o.mapSize_;
        owned_ = std::move(o.owned_);
        o.map_ = nullptr;
        o.mapSize_ = 0;
    }
    return *this;
}

FileBytes::~FileBytes() { reset(); }

void FileBytes::releaseResidentPages() const {
    // A private read-only file mapping: dropped pages come back from the file.
    if (map_) ::madvise(map_, mapSize_, MADV_DONTNEED);
}

void FileBytes::reset() {
    if (map_) ::munmap(map_, mapSize_);
    map_ = nullptr;
    mapSize_ = 0;
    owned_.clear();
}

FileReadResult mapRegularFile(const std::string& path, uint64_t limit, FileBytes& out) {
    out.reset();
#ifndef __EMSCRIPTEN__
    // Checked on the descriptor that is mapped, as readRegularFile checks the one it reads.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st;
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        const uint64_t size = regular && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        if (size > 0 && size <= limit) {
            void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                ::close(fd);
                out.map_ = p;
                out.mapSize_ = static_cast<size_t>(size);
                return {FileReadStatus::Read, {}};
            }
        }
        ::close(fd);
    }
#endif
    // Not mappable here (or not a plain, non-empty file within the limit):
    // the reader gives the same answer it gives everyone.
    return readRegularFile(path, limit, out.owned_);
}

}  // namespace eng
