#pragma once
// Appending one JSON object per line to the services' files, from any thread.
#include <filesystem>
#include <string>
#include <string_view>

namespace rf {

// A JSON string literal for the text, with invalid UTF-8 replaced rather than refused.
std::string JsonText(std::string_view text);
// The same literal added to `out`; plain printable ASCII (names, numbers) takes nothing from
// the heap once `out` has room.
void AppendJsonText(std::string& out, std::string_view text);
// Seconds since the Unix epoch, with milliseconds: the "time" of a line.
std::string JsonWallClock();
void AppendJsonWallClock(std::string& out);
// Appends the line and a line break. A failure is logged once per file as a warning and
// otherwise not reported: the game never waits on its analytics.
void AppendJsonLine(const std::filesystem::path& file, std::string_view line);

// Hands the line to the services' writer thread, which appends it as AppendJsonLine does, in
// the order queued: the thread that raises an event (the game's frame, at a game over) neither
// opens a file nor waits on the disk, and once its buffers have room takes nothing from the
// heap. In the browser, which has no worker threads here, the line is appended at once.
void QueueJsonLine(std::string_view file, std::string_view line);
// Returns once every line queued before the call is in its file.
void FlushJsonLines();
// Starts the writer thread now rather than with the first line.
void StartJsonLineWriter();

} // namespace rf
