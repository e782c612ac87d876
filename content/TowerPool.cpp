#include "content/TowerPool.hpp"

#include "content/KeptObjects.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "game/tower/PlatformPartController.hpp"
#include "game/tower/StackManager.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/MeshRenderer.hpp"

#include <cstring>
#include <type_traits>

namespace content {
namespace {

rf::GameObject* PartObject(const rf::Ref<game::PlatformPartController>& part) {
    game::PlatformPartController* controller = part.Get();
    return controller ? &controller->gameObject() : nullptr;
}

const std::vector<rf::Ref<game::PlatformPartController>>* PartsOf(const rf::GameObject& ring) {
    const auto* controller = ring.GetComponent<game::NewPlatformController>();
    return controller ? &controller->desc()._platforms : nullptr;
}

// Puts members under node as its first children, in order, and lets go of any other child
// (a splash hung on a part for a moment): that one becomes a root of the scene it is in.
template <class MemberAt>
void Gather(rf::Transform& node, size_t count, const MemberAt& memberAt) {
    for (size_t i = 0; i < count; ++i) {
        rf::Transform& member = memberAt(i);
        if (member.parent() != &node) member.SetParent(&node, false);
        // Members 0..i-1 stand first already, so member i is at least the i-th child.
        if (&node.GetChild(int(i)) != &member) member.SetSiblingIndex(int(i));
    }
    while (size_t(node.childCount()) > count) node.GetChild(node.childCount() - 1).SetParent(nullptr, true);
}

// Bit for bit, so that a negative zero is put back as the template has it.
template <class Value>
bool SameBits(const Value& a, const Value& b) {
    return std::memcmp(&a, &b, sizeof(Value)) == 0;
}

// Only what differs is set: most parts come back where they were, and every set marks the
// transform and its ancestors changed. A rotation is compared as the setter would store it.
void ResetPose(rf::Transform& copy, const rf::Transform& model) {
    if (!SameBits(copy.localPosition(), model.localPosition())) copy.SetLocalPosition(model.localPosition());
    if (!SameBits(copy.localRotation(), glm::normalize(model.localRotation())))
        copy.SetLocalRotation(model.localRotation());
    if (!SameBits(copy.localScale(), model.localScale())) copy.SetLocalScale(model.localScale());
}

// The type numbers ResetObject tells its components apart by: both types are final, so the
// exact type is the whole answer.
struct ResetTypes {
    uint32_t body = uint32_t(rf::TypeSlots<rf::Component>::Of<rf::Rigidbody>());
    uint32_t part = uint32_t(rf::TypeSlots<rf::Component>::Of<game::PlatformPartController>());
};
static_assert(std::is_final_v<rf::Rigidbody> && std::is_final_v<game::PlatformPartController>);

void ResetBody(rf::Rigidbody& body, const rf::Rigidbody& model) {
    if (body.isKinematic() != model.isKinematic())
        body.SetIsKinematic(model.isKinematic()); // a body frozen again drops its pending pushes
    if (!SameBits(body.velocity(), model.velocity())) body.SetVelocity(model.velocity());
    if (!SameBits(body.angularVelocity(), model.angularVelocity()))
        body.SetAngularVelocity(model.angularVelocity());
}

// The object's own state back to the template's: what play and the level builder change. Only
// what differs is set (a part's six components, thousands of parts a reload).
void ResetObject(rf::GameObject& copy, const rf::GameObject& model, const ResetTypes& types) {
    if (copy.tag() != model.tag()) copy.SetTag(model.tag());
    if (copy.activeSelf() != model.activeSelf()) copy.SetActive(model.activeSelf());
    ResetPose(copy.transform(), model.transform());
    const auto &components = copy.components(), &modelComponents = model.components();
    for (size_t i = 0; i < components.size(); ++i) {
        rf::Component& component = *components[i];
        const rf::Component& modelComponent = *modelComponents[i];
        if (component.enabled() != modelComponent.enabled()) component.SetEnabled(modelComponent.enabled());
        const uint32_t type = component.typeSlot();
        if (type == types.body)
            ResetBody(static_cast<rf::Rigidbody&>(component),
                      static_cast<const rf::Rigidbody&>(modelComponent));
        else if (type == types.part)
            // Broken last level: it must shrink away again when it next breaks.
            static_cast<game::PlatformPartController&>(component).Rearm();
    }
}

template <class T>
bool IsExactly(const rf::Component& component) {
    return component.typeSlot() == uint32_t(rf::TypeSlots<rf::Component>::Of<T>());
}

// Its transform and one component of this type, nothing else.
template <class T>
bool OnlyTransformAnd(const rf::GameObject& object) {
    const auto& components = object.components();
    return components.size() == 2 && IsExactly<rf::Transform>(*components[0]) && IsExactly<T>(*components[1]);
}

// Only the tower's own components, whose state a stand-in takes over, and no children.
bool PlainPart(const rf::GameObject& part) {
    for (const auto& held : part.components()) {
        const rf::Component& component = *held;
        if (!IsExactly<rf::Transform>(component) && !IsExactly<rf::MeshFilter>(component) &&
            !IsExactly<rf::MeshRenderer>(component) && !IsExactly<rf::MeshCollider>(component) &&
            !IsExactly<rf::Rigidbody>(component) && !IsExactly<game::PlatformPartController>(component))
            return false;
    }
    return part.transform().childCount() == 0;
}

// The settings a stand-in keeps as they are: they must already agree.
bool SamePartSettings(const rf::GameObject& a, const rf::GameObject& b) {
    const auto *bodyA = a.GetComponent<rf::Rigidbody>(), *bodyB = b.GetComponent<rf::Rigidbody>();
    if (bodyA && bodyB &&
        (bodyA->mass() != bodyB->mass() || bodyA->inertiaTensor() != bodyB->inertiaTensor() ||
         bodyA->centerOfMass() != bodyB->centerOfMass() || bodyA->useGravity() != bodyB->useGravity() ||
         bodyA->constraints() != bodyB->constraints() || bodyA->linearDamping() != bodyB->linearDamping() ||
         bodyA->angularDamping() != bodyB->angularDamping()))
        return false;
    const auto *partA = a.GetComponent<game::PlatformPartController>(),
               *partB = b.GetComponent<game::PlatformPartController>();
    return !partA || !partB || partA->desc() == partB->desc();
}

// Whether a copy of one template, renamed and given the other's meshes, kinds, tags and poses,
// is what a copy of the other would be (SameComponents has checked both have the same types).
bool Interchangeable(const rf::GameObject& a, const rf::GameObject& b) {
    const auto *stackA = a.GetComponent<game::StackManager>(), *stackB = b.GetComponent<game::StackManager>();
    if (!stackA || !stackB || !OnlyTransformAnd<game::StackManager>(a) || !SameComponents(a, b) ||
        stackA->sideNumber != stackB->sideNumber ||
        stackA->platformArray.size() != stackB->platformArray.size())
        return false;
    const size_t rings = stackA->platformArray.size();
    if (size_t(a.transform().childCount()) != rings || size_t(b.transform().childCount()) != rings)
        return false;
    for (size_t r = 0; r < rings; ++r) {
        const rf::GameObject *ringA = stackA->platformArray[r].Get(), *ringB = stackB->platformArray[r].Get();
        if (!ringA || !ringB || ringA->transform().parent() != &a.transform() ||
            ringB->transform().parent() != &b.transform() ||
            !OnlyTransformAnd<game::NewPlatformController>(*ringA) || !SameComponents(*ringA, *ringB))
            return false;
        const auto *partsA = PartsOf(*ringA), *partsB = PartsOf(*ringB);
        if (!partsA || !partsB || partsA->size() != partsB->size() ||
            size_t(ringA->transform().childCount()) != partsA->size() ||
            size_t(ringB->transform().childCount()) != partsB->size())
            return false;
        for (size_t p = 0; p < partsA->size(); ++p) {
            const rf::GameObject *partA = PartObject((*partsA)[p]), *partB = PartObject((*partsB)[p]);
            if (!partA || !partB || partA->transform().parent() != &ringA->transform() ||
                partB->transform().parent() != &ringB->transform() || !SameComponents(*partA, *partB) ||
                !PlainPart(*partA) || !SamePartSettings(*partA, *partB))
                return false;
        }
    }
    return true;
}

void TakeName(rf::GameObject& copy, const rf::GameObject& model) {
    if (copy.name() != model.name()) copy.SetName(model.name(), {});
}

// The part's meshes (the same geometry in another template's own meshes).
void TakeMeshes(rf::GameObject& part, const rf::GameObject& model) {
    auto* filter = part.GetComponent<rf::MeshFilter>();
    const auto* modelFilter = model.GetComponent<rf::MeshFilter>();
    if (filter && modelFilter && filter->mesh() != modelFilter->mesh()) filter->SetMesh(modelFilter->mesh());
    auto* collider = part.GetComponent<rf::MeshCollider>();
    const auto* modelCollider = model.GetComponent<rf::MeshCollider>();
    if (collider && modelCollider && collider->mesh() != modelCollider->mesh())
        collider->SetMesh(modelCollider->mesh());
}

} // namespace

TowerPool& TowerPool::Of(rf::Engine& engine) {
    return InstalledPool<TowerPool>(engine);
}

rf::Transform& TowerPool::Holder() {
    return KeptHolder(*engine(), "TowerPool", holder_);
}

rf::GameObject& TowerPool::Take(const rf::GameObject& stackTemplate, rf::Transform* parent) {
    rf::GameObject& original = const_cast<rf::GameObject&>(stackTemplate);
    const int layout = LayoutOf(original);
    const size_t found = FindKept(original, layout);
    if (found < kept_.size()) {
        Stack taken = std::move(kept_[found]);
        kept_.erase(kept_.begin() + std::ptrdiff_t(found));
        if (rf::GameObject* copy = taken.copy.Get()) {
            if (taken.original.Get() != &original) StandIn(taken, original);
            // The level's colours: the template's shared material now, an own copy made afresh
            // from it (the builder colours the parts again).
            for (const Paint& paint : taken.paints)
                paint.renderer->ResetMaterials(paint.model->materialForCopies());
            // Left inactive: the builder deactivates every stack it takes at once, so enabling
            // its components here would only have them disabled again.
            copy->transform().SetParent(parent, false);
            lent_.push_back(std::move(taken));
            return *copy;
        }
    }
    rf::GameObject& made = rf::Instantiate(stackTemplate, parent, false);
    lent_.push_back({&original, &made, {}, layout});
    return made;
}

// A kept copy of this template if there is one, else one of the same layout; kept_.size() if
// neither.
size_t TowerPool::FindKept(const rf::GameObject& stackTemplate, int layout) const {
    for (size_t i = 0; i < kept_.size(); ++i)
        if (kept_[i].original.Get() == &stackTemplate) return i;
    if (layout == kNoLayout) return kept_.size();
    for (size_t i = 0; i < kept_.size(); ++i)
        if (kept_[i].layout == layout && kept_[i].copy && kept_[i].original) return i;
    return kept_.size();
}

int TowerPool::LayoutOf(const rf::GameObject& stackTemplate) {
    for (const Layout& known : layouts_)
        if (known.stackTemplate.Get() == &stackTemplate) return known.layout;
    int layout = kNoLayout;
    // Asked of the template with itself, the test also says whether it is a plain stack at all.
    if (Interchangeable(stackTemplate, stackTemplate)) {
        for (const Layout& known : layouts_)
            if (known.layout != kNoLayout && known.stackTemplate &&
                Interchangeable(stackTemplate, *known.stackTemplate)) {
                layout = known.layout;
                break;
            }
        if (layout == kNoLayout) layout = layoutCount_++;
    }
    layouts_.push_back({const_cast<rf::GameObject*>(&stackTemplate), layout});
    return layout;
}

// Makes a kept stack of another template of the same layout what a copy of this one would be
// once put back: its names, tags, poses, part kinds and meshes; then pairs its renderers anew.
void TowerPool::StandIn(Stack& stack, const rf::GameObject& stackTemplate) {
    rf::GameObject& copy = *stack.copy;
    copy.SetName(stackTemplate.name(), "(Clone)");
    if (copy.tag() != stackTemplate.tag()) copy.SetTag(stackTemplate.tag());
    ResetPose(copy.transform(), stackTemplate.transform());
    const auto& rings = copy.GetComponent<game::StackManager>()->platformArray;
    const auto& modelRings = stackTemplate.GetComponent<game::StackManager>()->platformArray;
    const ResetTypes types;
    for (size_t r = 0; r < rings.size(); ++r) {
        rf::GameObject& ring = *rings[r];
        const rf::GameObject& modelRing = *modelRings[r];
        TakeName(ring, modelRing);
        ResetObject(ring, modelRing, types);
        ring.GetComponent<game::NewPlatformController>()->TakeKindsOf(
            *modelRing.GetComponent<game::NewPlatformController>());
        const auto &parts = *PartsOf(ring), &modelParts = *PartsOf(modelRing);
        for (size_t p = 0; p < parts.size(); ++p) {
            rf::GameObject& part = *PartObject(parts[p]);
            const rf::GameObject& modelPart = *PartObject(modelParts[p]);
            TakeName(part, modelPart);
            ResetObject(part, modelPart, types);
            TakeMeshes(part, modelPart);
        }
    }
    stack.original = const_cast<rf::GameObject*>(&stackTemplate);
    FindPaints(stack);
}

bool TowerPool::PaintsStillHold(const Stack& stack) {
    if (stack.paints.empty()) return false;
    for (const Paint& paint : stack.paints)
        if (!paint.renderer || !paint.model) return false;
    return true;
}

// Called on a stack whose shape matches its template's (Recall checked), so the parts pair up.
void TowerPool::FindPaints(Stack& stack) {
    stack.paints.clear();
    const auto* copy = stack.copy->GetComponent<game::StackManager>();
    const auto* model = stack.original->GetComponent<game::StackManager>();
    for (size_t r = 0; r < copy->platformArray.size(); ++r) {
        const auto& parts = *PartsOf(*copy->platformArray[r]);
        const auto& modelParts = *PartsOf(*model->platformArray[r]);
        for (size_t p = 0; p < parts.size(); ++p) {
            auto* renderer = PartObject(parts[p])->GetComponent<rf::MeshRenderer>();
            auto* modelRenderer = PartObject(modelParts[p])->GetComponent<rf::MeshRenderer>();
            if (renderer && modelRenderer) stack.paints.push_back({renderer, modelRenderer});
        }
    }
}

// Whether the copy still has the template's shape: every ring and part there, alive. Each part
// is listed beside the template's, ring after ring, for the walks that follow within the recall.
bool TowerPool::PairParts(const game::StackManager& copy, const game::StackManager& model,
                          std::vector<PartPair>& pairs) {
    pairs.clear();
    if (copy.platformArray.size() != model.platformArray.size()) return false;
    for (size_t r = 0; r < copy.platformArray.size(); ++r) {
        const rf::GameObject *ring = copy.platformArray[r].Get(), *modelRing = model.platformArray[r].Get();
        if (!ring || !modelRing || !SameComponents(*ring, *modelRing)) return false;
        const auto *parts = PartsOf(*ring), *modelParts = PartsOf(*modelRing);
        if (!parts || !modelParts || parts->size() != modelParts->size()) return false;
        for (size_t p = 0; p < parts->size(); ++p) {
            rf::GameObject* part = PartObject((*parts)[p]);
            const rf::GameObject* modelPart = PartObject((*modelParts)[p]);
            if (!part || !modelPart || !SameComponents(*part, *modelPart)) return false;
            pairs.push_back({part, modelPart});
        }
    }
    return true;
}

bool TowerPool::Recall(rf::GameObject& copy, const rf::GameObject& original) {
    const auto* stack = copy.GetComponent<game::StackManager>();
    const auto* model = original.GetComponent<game::StackManager>();
    if (!stack || !model || !SameComponents(copy, original) || !PairParts(*stack, *model, parts_))
        return false;
    // Out of play first: everything in it hears OnDisable while its scene still stands.
    copy.SetActive(false);
    rf::Transform& root = copy.transform();
    size_t firstPart = 0; // the ring's first part in parts_
    Gather(root, stack->platformArray.size(), [&](size_t r) -> rf::Transform& {
        rf::GameObject& ring = *stack->platformArray[r];
        const size_t first = firstPart;
        firstPart += PartsOf(ring)->size();
        Gather(ring.transform(), firstPart - first, [&](size_t p) -> rf::Transform& {
            rf::Transform& part = parts_[first + p].part->transform();
            Gather(part, 0, [&](size_t) -> rf::Transform& { return part; });
            return part;
        });
        return ring.transform();
    });
    ResetPose(root, original.transform());
    const ResetTypes types;
    size_t next = 0;
    for (size_t r = 0; r < stack->platformArray.size(); ++r) {
        rf::GameObject& ring = *stack->platformArray[r];
        ResetObject(ring, *model->platformArray[r], types);
        for (const size_t end = next + PartsOf(ring)->size(); next < end; ++next)
            ResetObject(*parts_[next].part, *parts_[next].model, types);
    }
    parts_.clear(); // only the room is kept: no pointer outlives the recall
    root.SetParent(&Holder(), false);
    return true;
}

void TowerPool::BeforeSceneUnload(rf::Scene& scene) {
    for (Stack& stack : lent_) {
        rf::GameObject* copy = stack.copy.Get();
        const rf::GameObject* original = stack.original.Get();
        if (!copy || !original || &copy->scene() != &scene) continue;
        if (!Recall(*copy, *original)) continue;
        // A renderer replaced in play (none is today) would read empty: pair them afresh.
        if (!PaintsStillHold(stack)) FindPaints(stack);
        kept_.push_back(std::move(stack));
    }
    lent_.clear();
}

} // namespace content
