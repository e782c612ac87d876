#pragma once
// Runs the real program as a child process, for tests of what only a whole process shows: exit
// codes, what it prints, and how it answers signals.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace rf::test {

struct ChildResult {
    int exitCode = -1; // -1 when it did not exit by itself
    int signal = 0;    // the signal that ended it, if one did
    bool timedOut = false;
    std::string out, err;
};

class ChildProcess {
public:
    // Starts `program` with `args` and the extra environment `env`; its standard output and
    // error go to files in `folder`.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& folder, const std::map<std::string, std::string>& env = {})
        : outFile_(folder / "child.out"), errFile_(folder / "child.err") {
        // Everything the child needs is made before the fork: after it, only plain system calls.
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> envp;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (!env.count(text.substr(0, text.find('=')))) envp.push_back(text);
        }
        for (const auto& [name, value] : env) envp.push_back(name + "=" + value);
        std::vector<char*> argPointers, envPointers;
        for (std::string& arg : argv) argPointers.push_back(arg.data());
        for (std::string& entry : envp) envPointers.push_back(entry.data());
        argPointers.push_back(nullptr);
        envPointers.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argPointers[0], argPointers.data(), envPointers.data());
        ::_exit(127);
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void Signal(int signal) const { ::kill(pid_, signal); }

    // Polls `ready` until it holds or `limit` passes; false on the limit or when the child ended.
    bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (ready()) return true;
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits for the child to end; past `limit` it is killed and the result says it timed out.
    ChildResult Finish(std::chrono::milliseconds limit) {
        ChildResult result;
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) break;
            if (std::chrono::steady_clock::now() >= end) {
                result.timedOut = true;
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        reaped_ = true;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        result.out = Slurp(outFile_);
        result.err = Slurp(errFile_);
        return result;
    }

private:
    static std::string Slurp(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path outFile_, errFile_;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Runs the program to its end (at most `limit`).
inline ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::filesystem::path& folder,
                            const std::map<std::string, std::string>& env = {},
                            std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    ChildProcess child(program, args, folder, env);
    return child.Finish(limit);
}

} // namespace rf::test
