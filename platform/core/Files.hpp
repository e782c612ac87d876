#pragma once
// The one way to read a whole file into memory (data files, settings, preferences), and a
// read-only view of a large file that is mostly left unread (a font).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rf {

// The file's bytes, or null when it cannot be opened or read; then reason (when given) says
// why: "could not open it: <system message>" or "could not read it: <system message>".
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* reason = nullptr);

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
    void* mapping_ = nullptr;
    size_t mappedSize_ = 0;
    std::string copy_; // where nothing is mapped
};

} // namespace rf
