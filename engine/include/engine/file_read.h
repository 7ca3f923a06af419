#pragma once
// The one way the engine reads a whole file it did not write itself (the
// store, every asset): only a regular file, only up to a size limit, and never
// blocking on a FIFO or a device at that path.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// Limits far above anything the game ships or writes, low enough that a
// damaged or hostile file cannot exhaust memory.
constexpr uint64_t kMaxAssetFileBytes = 64ull << 20;  // 64 MiB
constexpr uint64_t kMaxStoreFileBytes = 4ull << 20;   // 4 MiB

enum class FileReadStatus {
    Read,
    Missing,     // nothing at the path (or a parent is not a folder)
    NotRegular,  // a folder, FIFO, socket or device
    TooLarge,    // a regular file over the limit; nothing was kept
    Failed,      // opening or reading failed (permissions, I/O error)
};

struct FileReadResult {
    FileReadStatus status = FileReadStatus::Failed;
    std::string why;  // a short reason for every status but Read ("is a FIFO", "larger than 4 MiB")
    bool ok() const { return status == FileReadStatus::Read; }
};

// Reads the file at `path` whole into `out` (cleared first; left empty on
// any failure).
FileReadResult readRegularFile(const std::string& path, uint64_t limit, std::string& out);
FileReadResult readRegularFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& out);
// The first `bytes` of a regular file (fewer if it is shorter): a header.
FileReadResult readRegularFileStart(const std::string& path, uint64_t bytes, std::vector<uint8_t>& out);

// A regular file's bytes, mapped read-only where the system allows it (only
// the pages used take memory, shared with the file cache), else read whole.
// The bytes stay where they are for the object's life, moves included.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(FileBytes&& o) noexcept;
    FileBytes& operator=(FileBytes&& o) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();
    const uint8_t* data() const { return map_ ? static_cast<const uint8_t*>(map_) : owned_.data(); }
    size_t size() const { return map_ ? mapSize_ : owned_.size(); }
    bool mapped() const { return map_ != nullptr; }
    // Gives the mapped pages back to the system: they stay in the page cache
    // and are read in again when next touched. The bytes do not change.
    void releaseResidentPages() const;

private:
    friend FileReadResult mapRegularFile(const std::string& path, uint64_t limit, FileBytes& out);
    void reset();
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    std::vector<uint8_t> owned_;
};

// The same checks and limit as readRegularFile, for a file that is kept
// whole while it is in use (a font).
FileReadResult mapRegularFile(const std::string& path, uint64_t limit, FileBytes& out);

// "a folder", "a FIFO", ... for a stat mode; "a regular file" for one.
const char* fileKindName(unsigned mode);
// "64 MiB", "4 MiB", "512 bytes": how a limit is named in messages.
std::string byteCountText(uint64_t bytes);

}  // namespace eng
