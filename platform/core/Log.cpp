#include "platform/core/Log.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#if defined(__GLIBC__)
#include <cstdlib>
#include <execinfo.h>
#endif

namespace rf {
namespace {

struct ListenerSlot {
    int token;
    Log::Listener listener;
    // Set on removal so a dispatch already holding a snapshot skips this listener.
    std::atomic<bool> removed{false};
};

using ListenerList = std::vector<std::shared_ptr<ListenerSlot>>;

struct LogState {
    std::mutex mutex; // guards the file, stderr writes and the listener list
    std::FILE* file = nullptr;
    // Copied on change and shared with running dispatches, so logging a line copies no list.
    std::shared_ptr<const ListenerList> listeners = std::make_shared<ListenerList>();
    int nextToken = 1;
    std::atomic<int> consoleLevel{static_cast<int>(LogType::Info)};
};

// Never destroyed, so objects that log from their destructors at exit still find it.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

// True while this thread runs listeners; lines logged then are not dispatched again.
thread_local bool dispatching = false;

std::string_view Label(LogType type) {
    switch (type) {
    case LogType::Info:
        return "info";
    case LogType::Warning:
        return "warning";
    case LogType::Error:
        return "error";
    case LogType::Exception:
        return "exception";
    }
    return "info";
}

// Formats into this thread's line buffer, kept between lines, so that a warning in play does
// not allocate unless it is longer than any line before it.
const std::string& FormatLine(const LogMessage& message) {
    thread_local std::string line = [] {
        std::string text;
        text.reserve(512);
        return text;
    }();
    line.clear();
    line.reserve(message.message.size() + message.stackTrace.size() + 16);
    line += '[';
    line += Label(message.type);
    line += "] ";
    line += message.message;
    line += '\n';
    if (!message.stackTrace.empty()) {
        line += message.stackTrace;
        if (line.back() != '\n') line += '\n';
    }
    return line;
}

void Write(const LogMessage& message) {
    LogState& state = State();
    const std::string& line = FormatLine(message);
    std::shared_ptr<const ListenerList> snapshot;
    {
        std::lock_guard lock(state.mutex);
        if (static_cast<int>(message.type) >= state.consoleLevel.load(std::memory_order_relaxed)) {
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        if (state.file) {
            std::fwrite(line.data(), 1, line.size(), state.file);
            // Flushed per line so the file holds everything up to a crash.
            std::fflush(state.file);
        }
        if (!dispatching) snapshot = state.listeners;
    }
    if (!snapshot || snapshot->empty()) return;

    struct DispatchGuard {
        DispatchGuard() { dispatching = true; }
        ~DispatchGuard() { dispatching = false; }
    } guard;
    for (const auto& slot : *snapshot) {
        if (!slot->removed.load(std::memory_order_acquire)) slot->listener(message);
    }
}

} // namespace

void Log::Info(std::string_view message) {
    Write({message, {}, LogType::Info});
}
void Log::Warning(std::string_view message) {
    Write({message, {}, LogType::Warning});
}
void Log::Error(std::string_view message) {
    Write({message, {}, LogType::Error});
}

void Log::Exception(const std::exception& error) {
    const std::string stack = CaptureStackTrace();
    Write({error.what(), stack, LogType::Exception});
}

void Log::Exception(std::string_view message, std::string_view stackTrace) {
    Write({message, stackTrace, LogType::Exception});
}

int Log::AddListener(Listener listener) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    auto slot = std::make_shared<ListenerSlot>();
    slot->token = state.nextToken++;
    slot->listener = std::move(listener);
    auto listeners = std::make_shared<ListenerList>(*state.listeners);
    listeners->push_back(slot);
    state.listeners = std::move(listeners);
    return slot->token;
}

void Log::RemoveListener(int token) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    auto listeners = std::make_shared<ListenerList>(*state.listeners);
    for (auto it = listeners->begin(); it != listeners->end(); ++it) {
        if ((*it)->token == token) {
            (*it)->removed.store(true, std::memory_order_release);
            listeners->erase(it);
            state.listeners = std::move(listeners);
            return;
        }
    }
}

void Log::OpenFile(const std::filesystem::path& file) {
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    std::FILE* opened = std::fopen(file.string().c_str(), "a");
    if (!opened) {
        const std::string reason = std::system_category().message(errno);
        Error("log: could not open " + file.string() + ": " + reason);
        return;
    }
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.file) std::fclose(state.file);
    state.file = opened;
}

void Log::CloseFile() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.file) std::fclose(state.file);
    state.file = nullptr;
}

void Log::SetConsoleLevel(LogType minimum) {
    State().consoleLevel.store(static_cast<int>(minimum), std::memory_order_relaxed);
}

std::string Log::CaptureStackTrace() {
#if defined(__GLIBC__)
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return {};
    std::string text;
    // Frame 0 is this function; the caller is what matters.
    for (int i = 1; i < count; ++i) {
        text += "  at ";
        text += symbols[i];
        text += '\n';
    }
    std::free(symbols);
    return text;
#else
    return {};
#endif
}

namespace {
std::atomic<bool>& DebugLinesOn() {
    static std::atomic<bool> on{[] {
        const char* flag = std::getenv("RINGFALL_DEBUG");
        return flag && *flag && std::string_view(flag) != "0";
    }()};
    return on;
}
} // namespace

void Log::Debug(std::string_view message) {
    if (DebugLinesOn().load(std::memory_order_relaxed)) Info(message);
}

void Log::SetDebugLines(bool on) {
    DebugLinesOn().store(on, std::memory_order_relaxed);
}

} // namespace rf
