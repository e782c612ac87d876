#pragma once
// The crash reporter: non-fatal reports become lines of <data-dir>/crash-reports.jsonl,
//   {"message": TEXT, "stack": TEXT, "fatal": false, "time": SECONDS}
// A report is what a dashboard would receive, so it names no path of this machine: the data
// folder reads "<data-dir>", the program and the libraries of the stack by their file names.
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace rf {

// An exception built to be reported, carrying the stack text it was raised with.
class ReportedException : public std::runtime_error {
public:
    explicit ReportedException(const std::string& message, std::string stackTrace = {})
        : std::runtime_error(message), stackTrace_(std::move(stackTrace)) {}
    const std::string& stackTrace() const { return stackTrace_; }

private:
    std::string stackTrace_;
};

class CrashReporter {
public:
    // Whether an uncaught exception would be reported as fatal; the desktop build has no
    // fatal path of its own, so it is only kept for the services' state.
    static void SetReportUncaughtExceptionsAsFatal(bool fatal);
    static bool ReportUncaughtExceptionsAsFatal();

    // Any thread. The stack is the exception's own when it carries one, else the caller's.
    static void LogException(const std::exception& exception);
    static std::filesystem::path File(); // empty until the data directory is known
    // `text` with every spelling of `dataDir` as "<data-dir>", the program's folder dropped, and
    // each stack line's module named by its file name only.
    static std::string WithoutLocalPaths(std::string text, const std::filesystem::path& dataDir);
};

} // namespace rf
