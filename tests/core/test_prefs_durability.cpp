// The preference store's saves against a failing disk: a power cut at any step of a save leaves
// the old store or the new one, and a save reported done survives; a failing write, sync, rename
// or open leaves the previous file byte for byte. Both checks are also run against writers with
// a sync taken out, to show that they catch a writer that skips one.
#include "platform/core/AtomicFile.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefs.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using rf::PrefsStore;

// Collects warnings and errors while alive, and keeps them off the console.
struct LogLines {
    std::vector<std::string> lines;
    int token;
    LogLines() {
        rf::Log::SetConsoleLevel(rf::LogType::Exception);
        token = rf::Log::AddListener([this](const rf::LogMessage& m) {
            if (m.type == rf::LogType::Warning || m.type == rf::LogType::Error) lines.emplace_back(m.message);
        });
    }
    ~LogLines() {
        rf::Log::RemoveListener(token);
        rf::Log::SetConsoleLevel(rf::LogType::Info);
    }
};

// A store's entries as key, type and value.
using Entries = std::vector<std::array<std::string, 3>>;
Entries Listed(const PrefsStore& store) {
    Entries entries;
    for (const PrefsStore::Entry& entry : store.Entries())
        entries.push_back({entry.key, entry.type, entry.value});
    return entries;
}

// The store before and after the save under test.
void FillOld(PrefsStore& store) {
    store.SetInt("Level", 7);
    store.SetInt("Highscore", 120);
    store.SetFloat("timeplaylevel", 12.5f);
}
void FillNew(PrefsStore& store) {
    store.SetInt("Level", 8);
    store.SetInt("CurrentScore", 133);
    store.SetString("note", std::string(300, 'n')); // several writes' worth
}
Entries EntriesOf(void (*fill)(PrefsStore&), bool withOld) {
    PrefsStore store;
    if (withOld) FillOld(store);
    if (fill) fill(store);
    return Listed(store);
}

// A disk in memory that keeps, beside what programs see, what would survive a power cut: a
// file's bytes count once the file is synced, a name (made, renamed, removed) once its folder is.
// Every call is a step; from step `cutAt` on the power is off and every call fails and changes
// nothing. One call may fail on its own (`Fault`): a failing sync means the disk could not write
// the data back, which then never becomes durable. Writes take at most kChunk bytes at a time,
// as a real disk may, so a save makes several.
class ModelDisk final : public rf::FileCalls {
public:
    enum class Kind { OpenFile, OpenFolder, Write, SyncFile, SyncFolder, Close, Rename, Unlink, Count };
    struct Fault {
        Kind kind = Kind::Count; // none
        int occurrence = 0;      // the first call of that kind is 0
        int error = EIO;
    };
    static constexpr size_t kChunk = 128;
    static const char* Name(Kind kind) {
        constexpr const char* kNames[] = {"opening the file", "opening the folder", "a write",
                                          "the file's sync",  "the folder's sync",  "a close",
                                          "the rename",       "removing a file",    ""};
        return kNames[size_t(kind)];
    }

    ModelDisk(std::string folder, size_t cutAt, Fault fault)
        : folder_(std::move(folder)), cutAt_(cutAt), fault_(fault) {}
    ModelDisk(std::string folder, size_t cutAt) : ModelDisk(std::move(folder), cutAt, Fault{}) {}
    explicit ModelDisk(std::string folder) : ModelDisk(std::move(folder), SIZE_MAX) {}

    void Put(const std::string& name, const std::string& bytes) {
        names_[name] = durableNames_[name] = inodes_.size();
        inodes_.push_back({bytes, bytes});
    }
    size_t steps() const { return steps_; }
    const std::vector<Kind>& calls() const { return calls_; }
    // Name to bytes: what programs see now, and what a power cut now would leave.
    std::map<std::string, std::string> Visible() const { return Files(names_, &Inode::data); }
    std::map<std::string, std::string> Surviving() const { return Files(durableNames_, &Inode::durable); }

    bool CreateFolders(const fs::path&, std::string& reason) override {
        if (!powered_) reason = "the power is off";
        return powered_;
    }
    int Open(const char* path, int flags, int) override {
        const std::string name = path;
        const bool folder = name == folder_;
        if (!Step(folder ? Kind::OpenFolder : Kind::OpenFile)) return -1;
        if (folder) return Handle({0, true, 0});
        const std::string file = Name(name);
        auto found = names_.find(file);
        if (found == names_.end()) {
            if (!(flags & O_CREAT)) return errno = ENOENT, -1;
            found = names_.emplace(file, inodes_.size()).first;
            inodes_.push_back({});
        }
        if (flags & O_TRUNC) inodes_[found->second].data.clear();
        return Handle({found->second, false, 0});
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        if (!Step(Kind::Write)) return -1;
        Opened& open = fds_.at(fd);
        const size_t count = std::min(size, kChunk);
        inodes_[open.inode].data.replace(open.offset, count, static_cast<const char*>(data), count);
        open.offset += count;
        return ssize_t(count);
    }
    int Sync(int fd) override {
        const Opened& open = fds_.at(fd);
        if (!Step(open.folder ? Kind::SyncFolder : Kind::SyncFile)) return -1;
        if (open.folder)
            durableNames_ = names_;
        else
            inodes_[open.inode].durable = inodes_[open.inode].data;
        return 0;
    }
    int Close(int fd) override {
        const bool ok = Step(Kind::Close);
        fds_.erase(fd); // closed either way, as the system's is
        return ok ? 0 : -1;
    }
    int Rename(const char* from, const char* to) override {
        if (!Step(Kind::Rename)) return -1;
        const auto found = names_.find(Name(from));
        if (found == names_.end()) return errno = ENOENT, -1;
        const size_t inode = found->second;
        names_.erase(found);
        names_[Name(to)] = inode;
        return 0;
    }
    int Unlink(const char* path) override {
        if (!Step(Kind::Unlink)) return -1;
        names_.erase(Name(path));
        return 0;
    }

private:
    struct Inode {
        std::string data, durable;
    };
    struct Opened {
        size_t inode;
        bool folder;
        size_t offset;
    };
    // False, with errno set, when the call fails: the power is off, or it is the fault.
    bool Step(Kind kind) {
        calls_.push_back(kind);
        if (steps_++ >= cutAt_) powered_ = false;
        if (!powered_) return errno = EIO, false;
        if (kind == fault_.kind && seen_[size_t(kind)]++ == fault_.occurrence)
            return errno = fault_.error, false;
        return true;
    }
    int Handle(Opened opened) {
        fds_[nextFd_] = opened;
        return nextFd_++;
    }
    static std::string Name(const std::string& path) { return fs::path(path).filename().string(); }
    static std::string Name(const char* path) { return Name(std::string(path)); }
    std::map<std::string, std::string> Files(const std::map<std::string, size_t>& names,
                                             std::string Inode::*bytes) const {
        std::map<std::string, std::string> files;
        for (const auto& [name, inode] : names) files[name] = inodes_[inode].*bytes;
        return files;
    }

    std::string folder_;
    size_t cutAt_;
    Fault fault_;
    size_t steps_ = 0;
    bool powered_ = true;
    std::vector<Kind> calls_;
    int seen_[size_t(Kind::Count)] = {};
    std::vector<Inode> inodes_;
    std::map<std::string, size_t> names_, durableNames_;
    std::map<int, Opened> fds_;
    int nextFd_ = 100;
};

// A writer with one sync taken out: the file's, or the folder's.
enum class Missing { Nothing, FileSync, FolderSync };
class WithoutSync final : public rf::FileCalls {
public:
    WithoutSync(rf::FileCalls& disk, Missing missing) : disk_(disk), missing_(missing) {}
    bool CreateFolders(const fs::path& folder, std::string& reason) override {
        return disk_.CreateFolders(folder, reason);
    }
    int Open(const char* path, int flags, int mode) override {
        const int fd = disk_.Open(path, flags, mode);
        if (fd >= 0) folders_[fd] = (flags & O_DIRECTORY) != 0;
        return fd;
    }
    ssize_t Write(int fd, const void* data, size_t size) override { return disk_.Write(fd, data, size); }
    int Sync(int fd) override {
        const bool folder = folders_[fd];
        if ((missing_ == Missing::FileSync && !folder) || (missing_ == Missing::FolderSync && folder))
            return 0;
        return disk_.Sync(fd);
    }
    int Close(int fd) override { return disk_.Close(fd); }
    int Rename(const char* from, const char* to) override { return disk_.Rename(from, to); }
    int Unlink(const char* path) override { return disk_.Unlink(path); }

private:
    rf::FileCalls& disk_;
    Missing missing_;
    std::map<int, bool> folders_;
};

const std::string kFolder = "/disk";

// What the old store's file holds, as the store writes it.
std::string OldBytes() {
    rf::test::TempDir real;
    PrefsStore old(real / "prefs.json");
    FillOld(old);
    old.Save();
    return rf::test::ReadFile(real / "prefs.json");
}

// Reads a set of files back as the next start would: the store's entries, or null when the
// store was unreadable (set aside: everything in it lost).
std::optional<Entries> ReadBack(const std::map<std::string, std::string>& files) {
    rf::test::TempDir restarted;
    for (const auto& [name, bytes] : files) rf::test::WriteFile(restarted / name, bytes);
    const LogLines lines;
    Entries entries = Listed(PrefsStore(restarted / "prefs.json"));
    if (!lines.lines.empty()) return std::nullopt;
    return entries;
}

// One save of the new store over the old one (or over none) on `disk`, through a writer with
// `missing` taken out; true when it reported the save done.
bool SaveOn(ModelDisk& disk, bool withOld, Missing missing, std::vector<std::string>* logged = nullptr) {
    WithoutSync calls(disk, missing);
    const LogLines lines;
    PrefsStore store(kFolder + "/prefs.json", calls); // nothing under /disk on the real disk: empty
    if (withOld) FillOld(store);
    FillNew(store);
    const bool saved = store.Save();
    if (logged) *logged = lines.lines;
    return saved;
}

// Saves with the power cut after each step in turn and reads back what survived. Returns the
// first loss found, or nothing.
std::string FirstLossAtAPowerCut(bool withOld, Missing missing) {
    const std::string oldBytes = withOld ? OldBytes() : "";
    const Entries before = EntriesOf(nullptr, withOld), after = EntriesOf(&FillNew, withOld);
    for (size_t cut = 0;; ++cut) {
        ModelDisk disk(kFolder, cut);
        if (withOld) disk.Put("prefs.json", oldBytes);
        const bool saved = SaveOn(disk, withOld, missing);
        const std::optional<Entries> read = ReadBack(disk.Surviving());
        const std::string where = cut < disk.calls().size()
                                      ? std::string("a power cut at ") + ModelDisk::Name(disk.calls()[cut]) +
                                            " (step " + std::to_string(cut) + ")"
                                      : std::string("a power cut after the save");
        if (!read) return where + ": the store was unreadable";
        if (saved && *read != after)
            return where + ": the save was reported done, yet the old store came back";
        if (*read != before && *read != after) return where + ": neither the old store nor the new one";
        if (cut > disk.steps()) return {}; // the cut came after the whole save
    }
}

TEST(PrefsDurability, APowerCutAtAnyStepOfASaveLeavesTheOldStoreOrTheNew) {
    for (const bool withOld : {true, false}) {
        SCOPED_TRACE(withOld ? "over an earlier store" : "the first save");
        EXPECT_EQ(FirstLossAtAPowerCut(withOld, Missing::Nothing), "");
        // The same check catches a writer without either sync.
        EXPECT_NE(FirstLossAtAPowerCut(withOld, Missing::FileSync), "") << "without the file's sync";
        EXPECT_NE(FirstLossAtAPowerCut(withOld, Missing::FolderSync), "") << "without the folder's sync";
    }
}

// Fails each call of a full save in turn (with EIO, and ENOSPC for writes), through a writer with
// `missing` taken out. A save that fails must say so naming the file, and leave the previous
// store byte for byte (on the disk as programs see it and after a power cut) when it failed
// before the rename, with no temporary file left; a save reported done must survive a power cut.
std::string FirstFaultOnAFailingDisk(Missing missing) {
    const std::string oldBytes = OldBytes();
    const Entries after = EntriesOf(&FillNew, true);
    ModelDisk reference(kFolder);
    reference.Put("prefs.json", oldBytes);
    SaveOn(reference, true, Missing::Nothing);
    struct Planned {
        ModelDisk::Fault fault;
        bool beforeRename; // the previous file must stay when this call fails
    };
    std::vector<Planned> plan;
    int seen[size_t(ModelDisk::Kind::Count)] = {};
    bool renamed = false;
    for (const ModelDisk::Kind kind : reference.calls()) {
        const int occurrence = seen[size_t(kind)]++;
        plan.push_back({{kind, occurrence, EIO}, !renamed});
        if (kind == ModelDisk::Kind::Write) plan.push_back({{kind, occurrence, ENOSPC}, true});
        renamed = renamed || kind == ModelDisk::Kind::Rename;
    }
    for (const auto& [fault, beforeRename] : plan) {
        const std::string where = std::string(ModelDisk::Name(fault.kind)) + " #" +
                                  std::to_string(fault.occurrence + 1) + " failing with " +
                                  std::strerror(fault.error);
        ModelDisk disk(kFolder, SIZE_MAX, fault);
        disk.Put("prefs.json", oldBytes);
        std::vector<std::string> logged;
        const bool saved = SaveOn(disk, true, missing, &logged);
        if (saved) {
            const std::optional<Entries> survived = ReadBack(disk.Surviving());
            if (!survived || *survived != after)
                return where + ": reported saved, but a power cut loses the save";
            continue;
        }
        if (logged.empty() || logged.back().find(kFolder + "/prefs.json") == std::string::npos)
            return where + ": no error line naming the file";
        if (disk.Visible().count("prefs.json.tmp")) return where + ": the temporary file was left behind";
        if (beforeRename &&
            (disk.Visible().at("prefs.json") != oldBytes || disk.Surviving().at("prefs.json") != oldBytes))
            return where + ": the previous store changed";
    }
    return {};
}

TEST(PrefsDurability, AFailingWriteSyncOrRenameLeavesThePreviousStoreByteForByte) {
    EXPECT_EQ(FirstFaultOnAFailingDisk(Missing::Nothing), "");
    // A writer without a sync never hears of the failing write-back and reports a save it did
    // not make.
    EXPECT_NE(FirstFaultOnAFailingDisk(Missing::FileSync), "") << "without the file's sync";
    EXPECT_NE(FirstFaultOnAFailingDisk(Missing::FolderSync), "") << "without the folder's sync";
}

} // namespace
