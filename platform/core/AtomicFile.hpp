#pragma once
// Replacing a file so that a crash or a power cut leaves either the old file or the new one,
// never a mix and never nothing: the preference store and the consent answer are saved this way.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace rf {

// The system calls the writer makes, behind an interface so that a test can stand in for the
// disk: model a power cut (only what was made durable survives) or fail any one step.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    // Each returns what the system call of that name returns, with errno set on failure.
    virtual bool CreateFolders(const std::filesystem::path& folder, std::string& reason);
    virtual int Open(const char* path, int flags, int mode);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Sync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);

    // The real ones.
    static FileCalls& System();
};

// Writes <file>.tmp, syncs it, renames it over `file` and syncs the folder, so the new file
// survives a power cut once this returns true. On false `reason` names the step and the system's
// message; every failure before the rename leaves the previous file exactly as it was (and
// removes the temporary file). A folder that cannot be synced is a failure too, as the rename
// may then not survive a power cut, though the new file is already in place.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text, std::string& reason,
                         FileCalls& calls = FileCalls::System());

} // namespace rf
