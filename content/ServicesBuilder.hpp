#pragma once
// The app-services objects of the game scene and the shipped services settings.
#include "platform/core/Core.hpp"

#include <filesystem>

namespace content {

// content/data/settings.json: how the simulated services behave unless the data directory's
// settings.json says otherwise.
std::filesystem::path ShippedSettingsFile();

// The services bootstrap and the level analytics. Both survive scene loads, so the copies a
// reload makes remove themselves.
void BuildServices(rf::Scene& scene);

} // namespace content
