#pragma once
// Scenes by build index. A scene is built by its steps, run on the new scene while it is not
// yet live: art and sounds it needs made once per process, the builder that fills it, the
// font atlases its texts draw with. A direct load runs every step at the end of the frame it
// was asked for; a background load runs one step at the end of each frame and reports its
// progress by them. Then the replaced game scenes are destroyed (persistent objects stay),
// the new scene comes in and its objects get their creation callbacks.
#include "platform/core/Scene.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rf {

using SceneBuilder = std::function<void(Scene&)>;

struct AsyncOperation {
    // 0.9 x the share of the steps done, so 0.9 once built (and while activation is held
    // back), then 1.
    float progress = 0.0f;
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
    // A scene built in several steps, run in this order.
    void Register(int buildIndex, std::string name, std::vector<SceneBuilder> steps);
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
        std::vector<SceneBuilder> steps;
    };
    struct PendingLoad {
        int buildIndex = 0;
        std::shared_ptr<AsyncOperation> operation; // null for a synchronous load
        std::unique_ptr<Scene> staged;
        size_t nextStep = 0;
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
