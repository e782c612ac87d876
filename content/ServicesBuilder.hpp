#pragma once
// The services objects of the game scene and the shipped services settings.
#include "platform/core/Core.hpp"

#include <filesystem>

namespace content {

// content/data/settings.json: how the simulated services behave unless the data directory's
// settings.json says otherwise.
std::filesystem::path ShippedSettingsFile();

// The services bootstrap, the level analytics, the consent flow and the ad manager. All survive
// scene loads, so the copies a reload makes remove themselves.
void BuildServices(rf::Scene& scene);

} // namespace content
