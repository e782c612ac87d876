/*
 * Keeps a table of scene recipes indexed by build number, a queue of requested loads and the list
 * of live scenes. Registering fills the table; a load request only checks the number against it
 * and joins the queue, so nothing is built inside the call. Whenever the set of game scenes
 * changes, the live list has to be rebuilt from it.
 */
#include "platform/core/SceneManager.hpp"

#include "platform/core/Engine.hpp"

#include <stdexcept>

namespace rf {

SceneManager::SceneManager(Engine& engine)
    : engine_(engine),
      persistent_(std::make_unique<Scene>(engine, "DontDestroyOnLoad", -1, SceneRole::Persistent)),
      templates_(std::make_unique<Scene>(engine, "Templates", -1, SceneRole::Templates)) {
    RebuildLiveList();
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(int buildIndex, std::string name, SceneBuilder builder) {
    std::vector<SceneBuilder> steps;
    steps.push_back(std::move(builder));
    Register(buildIndex, std::move(name), std::move(steps));
}

void SceneManager::Register(int buildIndex, std::string name, std::vector<SceneBuilder> steps) {
    if (buildIndex < 0) throw std::invalid_argument("scene build index must not be negative");
    for (const SceneBuilder& step : steps)
        if (!step) throw std::invalid_argument("scene '" + name + "' has an empty step");
    // Registering index 3 in an empty table grows it to four places; 0 to 2 stay null and count as
    // unregistered.
    if (entries_.size() <= size_t(buildIndex)) entries_.resize(size_t(buildIndex) + 1);
    entries_[size_t(buildIndex)] = std::make_unique<Entry>(Entry{std::move(name), std::move(steps)});
}

bool SceneManager::IsRegistered(int buildIndex) const {
    return buildIndex >= 0 && size_t(buildIndex) < entries_.size() && entries_[size_t(buildIndex)];
}

const SceneManager::Entry& SceneManager::Lookup(int buildIndex) const {
    if (!IsRegistered(buildIndex))
        throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
    return *entries_[size_t(buildIndex)];
}

void SceneManager::LoadScene(int buildIndex) {
    // Called only for its throw: a bad index fails at the request, before anything is queued.
    Lookup(buildIndex);
    pending_.push_back({buildIndex, nullptr, nullptr, 0});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    Lookup(buildIndex);
    auto operation = std::make_shared<AsyncOperation>();
    pending_.push_back({buildIndex, operation, nullptr, 0});
    return operation;
}

Scene& SceneManager::ActiveScene() {
    if (!active_) {
        games_.push_back(std::make_unique<Scene>(engine_, "Untitled", -1, SceneRole::Game));
        active_ = games_.back().get();
        RebuildLiveList();
    }
    return *active_;
}

// Refills the vector that LiveScenes() hands out by reference, so iterators into it do not survive
// this call, nor an ActiveScene() that creates a scene.
void SceneManager::RebuildLiveList() {
    live_.clear();
    for (auto& scene : games_) live_.push_back(scene.get());
    live_.push_back(persistent_.get());
}

} // namespace rf
