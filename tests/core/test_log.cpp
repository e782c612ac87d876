/*
 * Drives the log through its three outputs, the file, standard error and the listeners, and checks
 * what each one receives. The log is shared by the whole process, so the fixture sets the console
 * level before a test, then closes the file and puts the level back after it, and listeners are
 * taken off again. The file tests write their lines, close the file and only then read it back.
 * The rest covers listeners that change the list or log during a call, and many threads writing at
 * once.
 */
#include "platform/core/Log.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using rf::Log;
using rf::LogMessage;
using rf::LogType;

// Holds its own copies of the text, so a line can be read after the call that delivered it has
// returned.
struct Line {
    LogType type;
    std::string message;
    std::string stackTrace;
};

// Records every line the listeners receive while it lives.
class LogCapture {
public:
    LogCapture() {
        token_ = Log::AddListener([this](const LogMessage& message) {
            // Listeners are called on the thread that logs, so several calls can arrive together.
            std::lock_guard lock(mutex_);
            lines_.push_back({message.type, std::string(message.message), std::string(message.stackTrace)});
        });
    }
    // The callback holds a pointer to this object, so it has to be taken off before the members it
    // writes to are gone.
    ~LogCapture() { Log::RemoveListener(token_); }
    // Returns a copy made under the lock, which stays unchanged while other threads go on logging.
    std::vector<Line> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    int token_;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

class LogTest : public ::testing::Test {
protected:
    // Keeps the test output quiet; lines of type Exception are still printed.
    void SetUp() override { Log::SetConsoleLevel(LogType::Exception); }
    void TearDown() override {
        // Closes the file before the temporary directory, a member of the fixture, is destroyed.
        Log::CloseFile();
        Log::SetConsoleLevel(LogType::Info);
    }
    rf::test::TempDir dir;
};

TEST_F(LogTest, FileGetsEveryTypeWithItsLabelAndIsAppendedOnReopen) {
    // The test makes neither folder, so opening the file has to create both.
    const auto file = dir / "logs" / "nested" / "game.log";
    Log::OpenFile(file);
    Log::Info("hello");
    Log::Warning("careful");
    Log::Error("broken");
    Log::Exception("boom", "  at First\n  at Second");
    Log::CloseFile();
    // A line logged without an open file is not kept for the next one.
    Log::Info("logged while closed");
    Log::OpenFile(file);
    Log::Exception(std::runtime_error("thrown"));
    Log::CloseFile();

    const std::string text = rf::test::ReadFile(file);
    const std::string expectedStart = "[info] hello\n"
                                      "[warning] careful\n"
                                      "[error] broken\n"
                                      "[exception] boom\n"
                                      "  at First\n"
                                      "  at Second\n"
                                      "[exception] thrown\n";
    // Only the start is compared, because logging an exception object can add stack lines after
    // its message.
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(text.find("logged while closed"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(LogTest, ConsoleLevelFiltersOnlyStandardError) {
    const auto file = dir / "game.log";
    Log::OpenFile(file);
    // The listener and the file get all three lines; the console level holds back "quiet" from
    // standard error alone.
    LogCapture capture;
    Log::SetConsoleLevel(LogType::Warning);
    testing::internal::CaptureStderr();
    Log::Info("quiet");
    Log::Warning("loud");
    Log::Error("louder");
    const std::string printed = testing::internal::GetCapturedStderr();
    Log::CloseFile();

    EXPECT_EQ(printed, "[warning] loud\n[error] louder\n");
    EXPECT_EQ(rf::test::ReadFile(file), "[info] quiet\n[warning] loud\n[error] louder\n");
    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[0].type, LogType::Info);
    EXPECT_EQ(capture.Lines()[0].message, "quiet");
}

TEST_F(LogTest, ListenersGetTypeMessageAndStackUntilRemoved) {
    LogType lastType = LogType::Info;
    std::string lastMessage, lastStack;
    int calls = 0;
    const int token = Log::AddListener([&](const LogMessage& message) {
        ++calls;
        lastType = message.type;
        lastMessage = message.message;
        lastStack = message.stackTrace;
    });
    Log::Exception("failed", "  at Somewhere");
    EXPECT_EQ(lastType, LogType::Exception);
    EXPECT_EQ(lastMessage, "failed");
    EXPECT_EQ(lastStack, "  at Somewhere");

    Log::Exception(std::logic_error("from an exception"));
    EXPECT_EQ(lastMessage, "from an exception");
#if defined(__GLIBC__)
    EXPECT_FALSE(lastStack.empty());
#endif
    Log::Warning("plain");
    EXPECT_EQ(lastType, LogType::Warning);
    // The stack of the exception before it must not carry over to a plain message.
    EXPECT_TRUE(lastStack.empty());

    Log::RemoveListener(token);
    Log::Info("after removal");
    // The two exceptions and the warning; the line after removal does not count.
    EXPECT_EQ(calls, 3);
}

TEST_F(LogTest, ListenerMayRemoveItselfAndOthersWhileBeingCalled) {
    int firstCalls = 0, secondCalls = 0;
    // Both tokens are declared ahead of the callbacks and captured by reference, because a token
    // is known only after AddListener has returned.
    int second = 0;
    int first = 0;
    first = Log::AddListener([&](const LogMessage&) {
        ++firstCalls;
        Log::RemoveListener(first);
        // The second listener is next in line for this very message, so the log has to look again
        // before each call.
        Log::RemoveListener(second);
    });
    second = Log::AddListener([&](const LogMessage&) { ++secondCalls; });
    Log::Info("one");
    Log::Info("two");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0) << "a listener removed during a dispatch must not be called afterwards";
}

TEST_F(LogTest, ListenerThatLogsIsNotCalledAgainButTheLineIsWritten) {
    const auto file = dir / "game.log";
    Log::OpenFile(file);
    int calls = 0;
    const int token = Log::AddListener([&](const LogMessage& message) {
        ++calls;
        // Logs from inside a listener. If listeners were called for this line too, the echo would
        // call itself without end.
        Log::Info(std::string("echo of ") + std::string(message.message));
    });
    Log::Info("original");
    Log::RemoveListener(token);
    Log::CloseFile();

    EXPECT_EQ(calls, 1);
    // The original comes first, so a line is in the file before its listeners are called.
    EXPECT_EQ(rf::test::ReadFile(file), "[info] original\n[info] echo of original\n");
}

TEST_F(LogTest, LinesFromManyThreadsStayWholeAndComplete) {
    const auto file = dir / "game.log";
    Log::OpenFile(file);
    LogCapture capture;
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    Log::CloseFile();

    std::set<std::string> seen;
    std::istringstream lines(rf::test::ReadFile(file));
    for (std::string line; std::getline(lines, line);) {
        // A line cut into by another would most likely lose this prefix; the set below finds
        // repeated lines.
        ASSERT_EQ(line.rfind("[info] thread ", 0), 0u) << "interleaved line: " << line;
        EXPECT_TRUE(seen.insert(line).second) << "duplicate line: " << line;
    }
    // 8 threads with 400 lines each give 3200 different lines, so a lost one shows in the count.
    EXPECT_EQ(seen.size(), size_t{kThreads * kLines});
    EXPECT_EQ(capture.Lines().size(), size_t{kThreads * kLines});
}

} // namespace
