/*
 * Plays a controller's state machine on the transforms under one object. SetBool and Advance first
 * go through StartIfNeeded, which binds a newly set controller and enters its default state. Bind
 * turns track paths into indexes into bindings_, and from_ and to_ use the same indexes. A step
 * then moves the clocks on, ends a finished blend, looks for a transition if no blend is running
 * and writes the pose. For that, SampleState fills from_ for the current state and to_ for the
 * next, and ApplyPose mixes them. next_ is -1 unless a blend is running.
 */
#include "platform/fx/Animator.hpp"

#include <algorithm>
#include <cmath>

namespace rf {

// The returned index is what transitions and SetDefaultState refer to. Add states and parameters
// before an animator binds the controller, since Bind sizes its per-state and per-parameter lists
// just once per binding.
int AnimatorController::AddState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed) {
    states_.push_back({std::move(name), std::move(clip), speed});
    return int(states_.size()) - 1;
}

void AnimatorController::AddBool(std::string name, bool defaultValue) {
    parameters_.emplace_back(std::move(name), defaultValue);
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return int(i);
    return -1;
}

// A linear search in which the first of two equal names wins. The index also addresses an
// animator's values_, which Bind fills in the same order.
int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].first == name) return int(i);
    return -1;
}

// The copy stays unbound, with boundController_ null and current_ at -1, so its first SetBool or
// Advance resolves the paths against its own children and not the source's.
Animator::Animator(const Animator& other)
    : Behaviour<Animator>(other), controller(other.controller), speed(other.speed) {}

Animator::~Animator() = default;

void Animator::OnEnable() {
    gameObject().engine().Live<Animator>().Add(*this, slot_);
}
// The state, clocks and parameter values stay as they are, so an animator enabled again carries on
// from where it was.
void Animator::OnDisable() {
    slot_.Leave();
}

void Animator::Bind() {
    boundController_ = controller.get();
    bindings_.clear();
    trackBindings_.clear();
    // Indexes into the former controller's states mean nothing in the new one. With current_ at
    // -1, StartIfNeeded enters the default state afresh.
    current_ = next_ = -1;
    values_.clear();
    if (!boundController_) return;
    for (const auto& parameter : boundController_->parameters()) values_.push_back(parameter.second);
    for (const AnimatorState& state : boundController_->states()) {
        // A state without a clip still gets its empty list, because trackBindings_ is indexed by
        // state number.
        trackBindings_.emplace_back();
        if (!state.clip) continue;
        for (const AnimationTrack& track : state.clip->tracks)
            trackBindings_.back().push_back(BindingFor(track.path, track.property));
    }
    from_.resize(bindings_.size());
    to_.resize(bindings_.size());
}

// Walks the path one name at a time. For "Arm/Hand" it finds "Arm" with start 0 and end 3, then
// "Hand" with start 4 and end 8; start becomes 9 and the walk ends. An empty path never enters the
// loop and leaves the animator's own transform.
size_t Animator::BindingFor(const std::string& path, AnimatedProperty property) {
    Transform* node = &transform();
    size_t start = 0;
    while (node && start < path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        node = node->Find(std::string_view(path).substr(start, end - start));
        start = end + 1;
    }
    // Tracks of different states that drive the same property of the same node share one binding.
    // This is what lets ApplyPose blend from_[i] with to_[i].
    for (size_t i = 0; i < bindings_.size(); ++i)
        if (bindings_[i].target.Get() == node && bindings_[i].property == property) return i;
    if (!node) Log::Warning("Animator: no child '" + path + "' under '" + gameObject().name() + "'");
    // A path that leads nowhere still yields an index, so a state's binding list keeps step with
    // its clip's tracks. ApplyPose passes over the null target.
    Binding binding{Ref<Transform>(node), property, {0, 0, 0}, {1, 1, 1}, QuatIdentity()};
    if (node) {
        // The rest pose is whatever the transform holds at the moment of binding.
        binding.restPosition = node->localPosition();
        binding.restRotation = node->localRotation();
        binding.restScale = node->localScale();
    }
    bindings_.push_back(binding);
    return bindings_.size() - 1;
}

void Animator::StartIfNeeded() {
    // Comparing pointers notices a controller that was swapped since the last call. Binding again
    // sets the parameters back to the new controller's defaults.
    if (boundController_ != controller.get()) Bind();
    if (boundController_ && current_ < 0 && !boundController_->states().empty()) {
        // A default state out of range is pulled to the nearest valid one: 7 among three states
        // gives 2. The empty check above matters, as clamp needs an upper bound no lower than 0.
        current_ =
            std::clamp(boundController_->defaultState(), 0, int(boundController_->states().size()) - 1);
        currentTime_ = 0;
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    StartIfNeeded();
    const int index = boundController_ ? boundController_->FindParameter(name) : -1;
    if (index < 0) {
        if (boundController_) Log::Warning("Animator: no parameter '" + std::string(name) + "'");
        return;
    }
    values_[size_t(index)] = value;
}

// Being const, this can't bind. Before the first SetBool or Advance it therefore answers with the
// default value in the controller, and an unknown name gives false.
bool Animator::GetBool(std::string_view name) const {
    const int index = boundController_ ? boundController_->FindParameter(name) : -1;
    if (index < 0) {
        const int fallback = controller ? controller->FindParameter(name) : -1;
        return fallback >= 0 && controller->parameters()[size_t(fallback)].second;
    }
    return values_[size_t(index)];
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    if (!boundController_ || current_ < 0) return none;
    return boundController_->states()[size_t(current_)].name;
}

// currentTime_ isn't wrapped, so a looping clip counts its rounds: 3 seconds into a clip of length
// 2 gives 1.5. Without a clip or a length the result is plain seconds.
float Animator::normalizedTime() const {
    if (!boundController_ || current_ < 0) return 0;
    const auto& clip = boundController_->states()[size_t(current_)].clip;
    return clip && clip->length > 0 ? currentTime_ / clip->length : currentTime_;
}

// Transitions are tried in the order they were added and the first that holds is taken. Needs a
// bound controller and a valid current_, which Advance checks beforehand.
void Animator::CheckTransitions() {
    const auto& transitions = boundController_->transitions();
    for (const AnimatorTransition& transition : transitions) {
        // An any-state transition skips its own target, or it would restart that state on each
        // step while its conditions hold.
        const bool fromHere = transition.from == current_ ||
                              (transition.from == AnimatorTransition::kAnyState && transition.to != current_);
        if (!fromHere || transition.to < 0 || transition.to >= int(boundController_->states().size()))
            continue;
        bool holds = !transition.hasExitTime || normalizedTime() >= transition.exitTime;
        for (const AnimatorCondition& condition : transition.conditions) {
            const int index = boundController_->FindParameter(condition.parameter);
            // A condition on an unknown parameter counts as failed. The index test comes first so
            // that values_ is never read at -1.
            holds = holds && index >= 0 && values_[size_t(index)] == condition.value;
        }
        if (!holds) continue;
        // A blend without length switches at once, so next_ is set only with a positive
        // blendDuration_, by which ApplyPose divides.
        if (transition.duration <= 0) {
            current_ = transition.to;
            currentTime_ = 0;
        } else {
            next_ = transition.to;
            nextTime_ = 0;
            blendTime_ = 0;
            blendDuration_ = transition.duration;
        }
        return;
    }
}

void Animator::Advance(float dt) {
    StartIfNeeded();
    if (current_ < 0) return;
    const auto& states = boundController_->states();
    currentTime_ += dt * speed * states[size_t(current_)].speed;
    if (next_ >= 0) {
        nextTime_ += dt * speed * states[size_t(next_)].speed;
        blendTime_ += dt * speed;
        if (blendTime_ >= blendDuration_) {
            current_ = next_;
            // The new state keeps the time it gathered during the blend, so its motion doesn't
            // jump back to the start.
            currentTime_ = nextTime_;
            next_ = -1;
        }
    }
    // A running blend can't be interrupted. One that ended just above may be followed by another
    // transition in the same step.
    if (next_ < 0) CheckTransitions();
    ApplyPose();
}

namespace {
float ClipTime(const AnimationClip& clip, float time) {
    if (clip.length <= 0) return 0;
    return clip.loop ? std::fmod(time, clip.length) : std::min(time, clip.length);
}
} // namespace

void Animator::SampleState(int state, float time, List<Sample>& out) const {
    for (Sample& sample : out) sample.has = false;
    const auto& clip = boundController_->states()[size_t(state)].clip;
    if (!clip) return;
    const float t = ClipTime(*clip, time);
    const auto& bindingsOfState = trackBindings_[size_t(state)];
    for (size_t i = 0; i < clip->tracks.size(); ++i) {
        const AnimationTrack& track = clip->tracks[i];
        if (track.keys.empty()) continue;
        // The pair of keys around t (held at the ends).
        size_t next = 0;
        while (next < track.keys.size() && track.keys[next].time <= t) ++next;
        const AnimationKey& a = track.keys[next == 0 ? 0 : next - 1];
        const AnimationKey& b = track.keys[std::min(next, track.keys.size() - 1)];
        const float span = b.time - a.time;
        const float k = span > 0 ? std::clamp((t - a.time) / span, 0.0f, 1.0f) : 0.0f;
        Sample& sample = out[bindingsOfState[i]];
        sample.has = true;
        if (track.property == AnimatedProperty::LocalRotation)
            sample.rotation = glm::slerp(EulerToQuat(a.value), EulerToQuat(b.value), k);
        else
            sample.vector = glm::mix(a.value, b.value, k);
    }
}

void Animator::ApplyPose() {
    SampleState(current_, currentTime_, from_);
    float weight = 0;
    if (next_ >= 0) {
        SampleState(next_, nextTime_, to_);
        weight = std::clamp(blendTime_ / blendDuration_, 0.0f, 1.0f);
    }
    for (size_t i = 0; i < bindings_.size(); ++i) {
        const Binding& binding = bindings_[i];
        Transform* target = binding.target.Get();
        // to_ is refilled only during a blend, so next_ must be tested before its old samples are
        // looked at. Outside a blend, a property the current state has no keys for is left
        // untouched.
        const bool blending = next_ >= 0 && (from_[i].has || to_[i].has);
        if (!target || (!from_[i].has && !blending)) continue;
        // A property the other state leaves alone blends with its rest value.
        const auto vectorOf = [&](const Sample& sample) {
            if (sample.has) return sample.vector;
            return binding.property == AnimatedProperty::LocalScale ? binding.restScale
                                                                    : binding.restPosition;
        };
        const auto rotationOf = [&](const Sample& sample) {
            return sample.has ? sample.rotation : binding.restRotation;
        };
        switch (binding.property) {
        case AnimatedProperty::LocalPosition:
            target->SetLocalPosition(blending ? glm::mix(vectorOf(from_[i]), vectorOf(to_[i]), weight)
                                              : from_[i].vector);
            break;
        case AnimatedProperty::LocalScale:
            target->SetLocalScale(blending ? glm::mix(vectorOf(from_[i]), vectorOf(to_[i]), weight)
                                           : from_[i].vector);
            break;
        case AnimatedProperty::LocalRotation:
            target->SetLocalRotation(blending ? glm::slerp(rotationOf(from_[i]), rotationOf(to_[i]), weight)
                                              : from_[i].rotation);
            break;
        }
    }
}

} // namespace rf
