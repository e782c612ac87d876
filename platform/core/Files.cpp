/*
 * Loads a file as an owned string or exposes it as a read-only view. MappedFile tries mmap first
 * and falls back to ReadWholeFile, so its view points either into the mapping or into its own
 * copy_. The view ends with the object, whose destructor releases the mapping.
 */
#include "platform/core/Files.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rf {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* reason,
                                         size_t maxBytes) {
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    if (!stream) {
        if (reason) *reason = "could not open it: " + std::system_category().message(errno);
        return std::nullopt;
    }
    std::string text;
    // Room for the whole file at once when its size is known (a font is most of a megabyte:
    // doubling as it reads would keep twice that).
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(file, sizeError);
    if (!sizeError) text.reserve(size_t(size));
    char buffer[8192];
    size_t count;
    bool tooLarge = false;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        // Subtracting keeps the test from overflowing, since text never exceeds maxBytes. With a
        // bound of 10000, the first 8192 bytes leave 1808, so a next chunk of 1809 is refused
        // while one of 1808 still fits.
        if (count > maxBytes - text.size()) {
            tooLarge = true;
            break;
        }
        text.append(buffer, count);
    }
    const bool failed = !tooLarge && std::ferror(stream) != 0;
    // Kept before fclose, which may change errno.
    const int error = errno;
    std::fclose(stream);
    if (tooLarge) {
        if (reason) *reason = "it is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    if (failed) {
        if (reason) *reason = "could not read it: " + std::system_category().message(error);
        return std::nullopt;
    }
    return text;
}

MappedFile::MappedFile(const std::filesystem::path& file) {
#ifndef __EMSCRIPTEN__
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        struct stat info {};
        // mmap rejects a length of zero, so an empty file takes the fallback below.
        if (::fstat(descriptor, &info) == 0 && info.st_size > 0) {
            void* mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (mapped != MAP_FAILED) {
                mapping_ = mapped;
                mappedSize_ = size_t(info.st_size);
                view_ = {static_cast<const char*>(mapped), mappedSize_};
            }
        }
        ::close(descriptor);
        // A mapping outlives its descriptor, so closing that first is fine.
        if (mapping_) return;
    }
#endif
    if (std::optional<std::string> read = ReadWholeFile(file)) {
        copy_ = std::move(*read);
        view_ = copy_;
    }
}

MappedFile::~MappedFile() {
#ifndef __EMSCRIPTEN__
    if (mapping_) ::munmap(mapping_, mappedSize_);
#endif
}

} // namespace rf
