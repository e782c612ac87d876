#pragma once
// Scenes by build index. A load happens at the end of the frame it was asked for: the
// replaced game scenes are destroyed (persistent objects stay), then the builder fills the
// new scene and its objects get their creation callbacks once it is complete.
#include "platform/core/Scene.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rf {

using SceneBuilder = std::function<void(Scene&)>;

struct AsyncOperation {
    float progress = 0.0f; // 0 until built, 0.9 while activation is held back, then 1
    bool isDone = false;
    bool allowSceneActivation = true;
};

class SceneManager {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void Register(int buildIndex, std::string name, SceneBuilder builder);
    bool IsRegistered(int buildIndex) const;

    void LoadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);

    // The scene new objects go to; made on demand (an empty "Untitled" scene).
    Scene& ActiveScene();
    Scene* FindActiveScene() const { return active_; }
    Scene& PersistentScene() { return *persistent_; }
    // Holds templates: never ticked, never searched, never unloaded.
    Scene& Templates() { return *templates_; }
    // Scenes that are ticked and searched, persistent one last.
    const std::vector<Scene*>& LiveScenes() const { return live_; }

private:
    friend class Engine;
    struct Entry {
        std::string name;
        SceneBuilder builder;
    };
    struct PendingLoad {
        int buildIndex;
        std::shared_ptr<AsyncOperation> operation; // null for a synchronous load
        std::unique_ptr<Scene> staged;
    };

    const Entry& Lookup(int buildIndex) const;
    void RebuildLiveList();

    Engine& engine_;
    std::vector<std::unique_ptr<Entry>> entries_; // by build index
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> templates_;
    std::vector<std::unique_ptr<Scene>> games_;
    Scene* active_ = nullptr;
    std::vector<Scene*> live_;
    std::vector<PendingLoad> pending_;
};

} // namespace rf
