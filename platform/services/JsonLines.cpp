/*
 * Builds JSON text and appends lines to files, either at once on the calling thread
 * (AppendJsonLine) or through a queue that one background thread empties (QueueJsonLine). Both
 * ways end in AppendJsonLine, whose file lock keeps lines from different threads apart.
 * FlushJsonLines waits for what was queued before it. The browser build has no writer thread:
 * queueing writes at once, and starting or flushing does nothing.
 */
#include "platform/services/detail/JsonLines.hpp"

#include "platform/core/Log.hpp"

#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace rf {
namespace {

std::mutex& FileLock() {
    static std::mutex lock;
    return lock;
}

// Printable ASCII without quotes and backslashes reads the same inside a JSON string, so
// AppendJsonText can copy it as it is. Bytes from 0x80 up fail on either kind of char: signed ones
// are negative and so below 0x20, unsigned ones are above 0x7e.
bool IsPlainText(std::string_view text) {
    for (const char c : text)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    return true;
}

#ifndef __EMSCRIPTEN__
// One thread appends every queued line. The queue is two lists of kept entries swapped under
// the lock, so their strings keep their room from one event to the next.
class LineWriter {
public:
    LineWriter() { FileLock(); } // made first, so it outlives the writer at exit
    ~LineWriter() {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Run returns only when the queue is empty, so the join also waits for the lines still
        // queued.
        if (thread_.joinable()) thread_.join();
    }

    void Start() {
        std::lock_guard guard(mutex_);
        StartLocked();
    }

    void Queue(std::string_view file, std::string_view line) {
        {
            std::lock_guard guard(mutex_);
            StartLocked();
            // `queuedCount_` tells how many entries at the front are in use; those behind it are
            // kept for reuse. The list grows only when all are taken, for example at the 17th
            // waiting line when it holds 16.
            if (queuedCount_ == pending_.size()) pending_.emplace_back();
            Entry& entry = pending_[queuedCount_++];
            entry.file.assign(file);
            entry.line.assign(line);
            ++queued_;
        }
        wake_.notify_one();
    }

    void Flush() {
        std::unique_lock lock(mutex_);
        // The target is fixed at the start, so lines queued during the wait do not prolong it.
        // With 5 queued and 3 written, it returns once `written_` reaches 5 or more.
        const uint64_t target = queued_;
        written_cv_.wait(lock, [&] { return written_ >= target || !thread_.joinable(); });
    }

private:
    struct Entry {
        std::string file;
        std::string line;
    };

    // The caller holds `mutex_`. A second call changes nothing, so Queue can call it for each
    // line, and no thread is started once the writer is stopping.
    void StartLocked() {
        if (thread_.joinable() || stopping_) return;
        pending_.resize(std::max<size_t>(pending_.size(), 16));
        writing_.resize(pending_.size());
        thread_ = std::thread([this] { Run(); });
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return queuedCount_ > 0 || stopping_; });
            if (queuedCount_ == 0) return; // stopping with nothing left to write
            // Queue fills the other list from here on, so the appends below run without the lock
            // and do not hold up the threads that queue.
            pending_.swap(writing_);
            const size_t count = queuedCount_;
            queuedCount_ = 0;
            lock.unlock();
            for (size_t i = 0; i < count; ++i) AppendJsonLine(writing_[i].file, writing_[i].line);
            lock.lock();
            // Raised only after the whole batch has gone through AppendJsonLine, since Flush takes
            // this count as proof. A line that could not be written counts too.
            written_ += count;
            written_cv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_cv_;
    std::vector<Entry> pending_;
    std::vector<Entry> writing_;
    size_t queuedCount_ = 0;
    uint64_t queued_ = 0;
    uint64_t written_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

LineWriter& Writer() {
    static LineWriter writer;
    return writer;
}
#endif

} // namespace

std::string JsonText(std::string_view text) {
    // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8; the library's
    // default handler would throw.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppendJsonText(std::string& out, std::string_view text) {
    if (!IsPlainText(text)) {
        out += JsonText(text);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void AppendJsonWallClock(std::string& out) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    char text[32];
    // The zero padding keeps the decimals right: 12042 ms gives "12.042", where a plain %d would
    // give "12.42".
    const int length =
        std::snprintf(text, sizeof text, "%" PRId64 ".%03d", millis / 1000, int(millis % 1000));
    out.append(text, size_t(std::max(length, 0)));
}

std::string JsonWallClock() {
    std::string text;
    AppendJsonWallClock(text);
    return text;
}

void AppendJsonLine(const std::filesystem::path& file, std::string_view line) {
#ifdef __EMSCRIPTEN__
    // The browser's console is where a web build's events can be watched.
    std::printf("%.*s\n", int(line.size()), line.data());
#endif
    bool failed = false;
    {
        std::lock_guard guard(FileLock());
        // This error needs no look of its own: if the folder is still missing, the fopen below
        // fails and is reported.
        std::error_code ignored;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
        std::FILE* out = std::fopen(file.string().c_str(), "a");
        if (out) {
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputc('\n', out);
            // Buffered text may reach the file only on closing, so a full disk can show up here
            // first.
            failed = std::fclose(out) != 0;
        } else {
            failed = true;
        }
    }
    if (!failed) return;
    static std::mutex warnedLock;
    static std::set<std::string> warned;
    std::lock_guard guard(warnedLock);
    // `insert` reports true only for a path not seen before, so each file gets one warning however
    // many lines fail. The file lock is already released by now, so logging does not hold up other
    // writers.
    if (warned.insert(file.string()).second) Log::Warning("services: could not write " + file.string());
}

void QueueJsonLine(std::string_view file, std::string_view line) {
#ifdef __EMSCRIPTEN__
    AppendJsonLine(std::filesystem::path(file), line);
#else
    Writer().Queue(file, line);
#endif
}

void FlushJsonLines() {
#ifndef __EMSCRIPTEN__
    Writer().Flush();
#endif
}

void StartJsonLineWriter() {
#ifndef __EMSCRIPTEN__
    Writer().Start();
#endif
}

} // namespace rf
