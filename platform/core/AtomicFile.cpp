#include "platform/core/AtomicFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace rf {
namespace {

std::string ErrnoText(int error) {
    return std::system_category().message(error);
}

bool WriteAll(FileCalls& calls, int fd, std::string_view text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = calls.Write(fd, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (count == 0) {
            errno = EIO; // a write that makes no progress would loop for ever
            return false;
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

} // namespace

bool FileCalls::CreateFolders(const std::filesystem::path& folder, std::string& reason) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) reason = error.message();
    return !error;
}

int FileCalls::Open(const char* path, int flags, int mode) {
    return ::open(path, flags, mode);
}

ssize_t FileCalls::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int FileCalls::Sync(int fd) {
#if defined(__EMSCRIPTEN__)
    (void)fd;
    return 0; // the page's files are in memory; what survives a reload is the browser's storage
#else
    return ::fsync(fd);
#endif
}

int FileCalls::Close(int fd) {
    return ::close(fd);
}

int FileCalls::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int FileCalls::Unlink(const char* path) {
    return ::unlink(path);
}

FileCalls& FileCalls::System() {
    static FileCalls calls;
    return calls;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text, std::string& reason,
                         FileCalls& calls) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::string folderReason;
    if (!calls.CreateFolders(folder, folderReason)) {
        reason = "could not create folder " + folder.string() + ": " + folderReason;
        return false;
    }

    std::filesystem::path temporary = file;
    temporary += ".tmp";
    const int fd = calls.Open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = "could not create " + temporary.string() + ": " + ErrnoText(errno);
        return false;
    }
    auto fail = [&](const char* step, int error) {
        reason = std::string(step) + " " + temporary.string() + ": " + ErrnoText(error);
        calls.Unlink(temporary.c_str());
        return false;
    };
    if (!WriteAll(calls, fd, text)) {
        const int error = errno;
        calls.Close(fd);
        return fail("could not write", error);
    }
    // Without this the rename below may reach the disk before the bytes do, and a power cut
    // then leaves an empty or partial file under the real name.
    if (calls.Sync(fd) != 0) {
        const int error = errno;
        calls.Close(fd);
        return fail("could not sync", error);
    }
    if (calls.Close(fd) != 0) return fail("could not close", errno);
    if (calls.Rename(temporary.c_str(), file.c_str()) != 0) return fail("could not rename", errno);

#if defined(__EMSCRIPTEN__)
    return true; // the page's folders are in memory: nothing to sync
#else
    // The rename lives in the folder's entry list; without this a power cut may undo it.
    const int folderFd = calls.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    const bool synced = folderFd >= 0 && calls.Sync(folderFd) == 0;
    const int error = errno;
    if (folderFd >= 0) calls.Close(folderFd);
    if (!synced) {
        reason = "wrote it but could not sync its folder " + folder.string() + " (" + ErrnoText(error) +
                 "), so the save may not survive a power cut";
        return false;
    }
    return true;
#endif
}

} // namespace rf
