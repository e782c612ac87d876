#pragma once
// Appending one JSON object per line to the services' files, from any thread.
#include <filesystem>
#include <string>
#include <string_view>

namespace rf {

// A JSON string literal for the text, with invalid UTF-8 replaced rather than refused.
std::string JsonText(std::string_view text);
// Seconds since the Unix epoch, with milliseconds: the "time" of a line.
std::string JsonWallClock();
// Appends the line and a line break. A failure is logged once per file as a warning and
// otherwise not reported: the game never waits on its analytics.
void AppendJsonLine(const std::filesystem::path& file, std::string_view line);

} // namespace rf
