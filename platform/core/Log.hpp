#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace rf {

// Ordered by severity: SetConsoleLevel compares against this order.
enum class LogType { Info, Warning, Error, Exception };

struct LogMessage {
    std::string_view message;
    std::string_view stackTrace; // empty unless type is Exception
    LogType type;
};

// The engine's log: every line goes to standard error, the log file (when open) and the
// listeners. Safe to call from any thread.
class Log {
public:
    static void Info(std::string_view message);
    // Developer detail (each haptic impulse, say): dropped without a trace unless debug lines
    // are on (RINGFALL_DEBUG=1 in the environment, or SetDebugLines), so it costs nothing in play.
    static void Debug(std::string_view message);
    static void SetDebugLines(bool on);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    // The stack text is the logging thread's stack at this call, best effort (empty where the
    // platform offers no backtrace).
    static void Exception(const std::exception& error);
    static void Exception(std::string_view message, std::string_view stackTrace);

    // Listeners run on the logging thread, outside the log's lock. Lines logged from inside a
    // listener are still printed and written, but are not passed to listeners again.
    using Listener = std::function<void(const LogMessage&)>;
    static int AddListener(Listener listener); // returns a token for RemoveListener
    static void RemoveListener(int token);     // safe from inside a listener

    // Appends every later line to this file as well, creating its folders; replaces any open file.
    static void OpenFile(const std::filesystem::path& file);
    static void CloseFile();

    // Lines below this level are not printed to standard error; the file and listeners still get them.
    static void SetConsoleLevel(LogType minimum);

    // The calling thread's stack as text, one frame a line; empty where unsupported.
    static std::string CaptureStackTrace();
};

} // namespace rf
