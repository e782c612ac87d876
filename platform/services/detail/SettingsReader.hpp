#pragma once
// How the settings sections are read: the engine's JSON field reader, with the faults of a
// section read field by field collected and logged.
#include "platform/core/JsonFieldReader.hpp"
#include "platform/services/ServiceSettings.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace rf {

// A reader for a section read field by field: each faulty field is added to `faults` and keeps
// its value.
inline JsonFieldReader SettingsReader(std::string_view fileName, std::vector<std::string>& faults) {
    return JsonFieldReader(fileName, &JsonFieldReader::RaiseAs<SettingsError>, faults);
}

// Logs each fault of a section read field by field as an error line saying that the previous
// value was kept.
void ReportSettingsFaults(const std::vector<std::string>& faults);

} // namespace rf
