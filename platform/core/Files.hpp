#pragma once
// The one way to read a whole file into memory (data files, settings, preferences), and a
// read-only view of a large file that is mostly left unread (a font).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rf {

// Larger files than any the game reads or writes; callers with a tighter bound pass their own.
inline constexpr size_t kMaxReadBytes = size_t(64) << 20;

// The file's bytes, or null when it cannot be opened or read or is larger than maxBytes; then
// reason (when given) says why: "could not open it: <system message>", "could not read it:
// <system message>" (a folder, say) or "it is larger than N bytes".
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* reason = nullptr,
                                         size_t maxBytes = kMaxReadBytes);

// A file's bytes seen in place: mapped where the system can (only the pages read take memory),
// read whole where it cannot (the browser). Empty when the file cannot be opened or read.
class MappedFile {
public:
    MappedFile() = default;
    explicit MappedFile(const std::filesystem::path& file);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return view_; }
    bool empty() const { return view_.empty(); }

private:
    std::string_view view_;
    // Unused where nothing is mapped (the browser).
    [[maybe_unused]] void* mapping_ = nullptr;
    [[maybe_unused]] size_t mappedSize_ = 0;
    std::string copy_; // where nothing is mapped
};

} // namespace rf
