#pragma once
// A small animator: boolean parameters by name drive a state machine (AnimatorController,
// shared by every copy of a template); each state plays a transform animation of named child
// objects, and a transition blends from one state's pose to the next over its duration.
#include "platform/core/BlockPool.hpp"
#include "platform/core/Core.hpp"
#include "platform/core/Registry.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rf {

enum class AnimatedProperty { LocalPosition, LocalRotation, LocalScale };

struct AnimationKey {
    float time = 0;
    Vec3 value{0, 0, 0}; // rotation keys are Euler angles in degrees
};

// One property of one object: the path names children from the animator's object down
// ("Arm/Hand"); an empty path animates the animator's own object.
struct AnimationTrack {
    std::string path;
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    std::vector<AnimationKey> keys; // in time order
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;
    bool loop = true;
    std::vector<AnimationTrack> tracks;
};

struct AnimatorCondition {
    std::string parameter;
    bool value = true;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::vector<AnimatorCondition> conditions; // all must hold
    float duration = 0.1f;                     // blend, in seconds
    bool hasExitTime = false;
    float exitTime = 1.0f; // normalised time of the source state
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip; // may be null: holds the rest pose
    float speed = 1.0f;
};

class AnimatorController {
public:
    int AddState(std::string name, std::shared_ptr<const AnimationClip> clip = nullptr, float speed = 1.0f);
    void AddBool(std::string name, bool defaultValue = false);
    void AddTransition(AnimatorTransition transition) { transitions_.push_back(std::move(transition)); }
    void SetDefaultState(int state) { defaultState_ = state; }

    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;
    const std::vector<AnimatorState>& states() const { return states_; }
    const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
    const std::vector<std::pair<std::string, bool>>& parameters() const { return parameters_; }
    int defaultState() const { return defaultState_; }

private:
    std::vector<AnimatorState> states_;
    std::vector<AnimatorTransition> transitions_;
    std::vector<std::pair<std::string, bool>> parameters_;
    int defaultState_ = 0;
};

class Animator : public Behaviour<Animator> {
public:
    Animator() = default;
    Animator(const Animator& other); // settings and parameter values; bindings are made afresh
    ~Animator() override;

    void OnEnable() override;
    void OnDisable() override;

    std::shared_ptr<const AnimatorController> controller;
    float speed = 1.0f;

    // Unknown names are ignored with a warning, as the usual engines do.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;

    int currentState() const { return current_; }
    const std::string& currentStateName() const;
    bool IsInTransition() const { return next_ >= 0; }
    float normalizedTime() const; // of the current state

    // One step on game time (FxModule calls it): transitions, then the pose.
    void Advance(float dt);

private:
    // What binding makes is small and made again by each copy: it lives in the engine's small
    // blocks, which the animators of a reloaded scene take back from the last ones'.
    template <class T>
    using List = std::vector<T, blocks::PooledAllocator<T>>;

    struct Binding {
        Ref<Transform> target;
        AnimatedProperty property;
        Vec3 restPosition, restScale;
        Quat restRotation;
    };
    struct Sample {
        bool has = false;
        Vec3 vector{0, 0, 0};
        Quat rotation = QuatIdentity();
    };

    void Bind();
    size_t BindingFor(const std::string& path, AnimatedProperty property);
    void StartIfNeeded();
    void CheckTransitions();
    void SampleState(int state, float time, List<Sample>& out) const;
    void ApplyPose();

    List<bool> values_;
    int current_ = -1, next_ = -1;
    float currentTime_ = 0, nextTime_ = 0, blendTime_ = 0, blendDuration_ = 0;
    List<Binding> bindings_;
    List<List<size_t>> trackBindings_; // per state, per track: binding index
    List<Sample> from_, to_;
    const AnimatorController* boundController_ = nullptr;
    Registry<Animator>::Slot slot_; // in its engine's live animators while enabled
};

} // namespace rf
