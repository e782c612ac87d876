/*
 * Lends one finish platform to each level and takes it back when that level's scene unloads, so a
 * platform is instantiated only when no usable one is kept. Take moves it from kept_ to lent_, and
 * BeforeSceneUnload moves it back if Recall accepts it. Both records pair the copy with its
 * template, which decides whether the copy can serve the next request and what state it is
 * restored to.
 */
#include "content/FinishPool.hpp"

#include "content/KeptObjects.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/render/MeshRenderer.hpp"

#include <string_view>

namespace content {
namespace {

constexpr std::string_view kCopySuffix = "(Clone)";

// What the platform is drawn and hit with is still the template's: nothing else to put back.
bool SameLook(const rf::GameObject& copy, const rf::GameObject& model) {
    const auto *filter = copy.GetComponent<rf::MeshFilter>(),
               *modelFilter = model.GetComponent<rf::MeshFilter>();
    // Once presence is known to match, a non-null filter means modelFilter is non-null too, so the
    // mesh comparison can read both. The renderer and collider tests rely on the same order.
    if ((filter == nullptr) != (modelFilter == nullptr) || (filter && filter->mesh() != modelFilter->mesh()))
        return false;
    const auto *renderer = copy.GetComponent<rf::MeshRenderer>(),
               *modelRenderer = model.GetComponent<rf::MeshRenderer>();
    if ((renderer == nullptr) != (modelRenderer == nullptr) ||
        (renderer &&
         (renderer->HasOwnMaterial() || renderer->sharedMaterial() != modelRenderer->sharedMaterial())))
        return false;
    const auto *collider = copy.GetComponent<rf::MeshCollider>(),
               *modelCollider = model.GetComponent<rf::MeshCollider>();
    return (collider == nullptr) == (modelCollider == nullptr) &&
           (!collider || collider->mesh() == modelCollider->mesh());
}

} // namespace

FinishPool& FinishPool::Of(rf::Engine& engine) {
    return InstalledPool<FinishPool>(engine);
}

rf::Transform& FinishPool::Holder() {
    return KeptHolder(*engine(), "FinishPool", holder_);
}

rf::GameObject& FinishPool::Take(const rf::GameObject& finishTemplate) {
    rf::GameObject& original = const_cast<rf::GameObject&>(finishTemplate);
    rf::GameObject* copy = kept_.copy.Get();
    if (copy && kept_.original.Get() != &original) {
        rf::Destroy(*copy); // another template's: it would wait for good
        copy = nullptr;
    }
    // Cleared on both paths, so a platform on loan is never also recorded as kept.
    kept_ = {};
    if (copy) {
        // A root of the scene being built, then switched on there: its components are enabled
        // as a new copy's are when it is made.
        copy->transform().SetParent(nullptr, false);
        engine()->MoveToScene(*copy, engine()->scenes().ActiveScene());
        copy->SetActive(true);
    } else {
        copy = &rf::Instantiate(finishTemplate);
    }
    lent_ = {&original, copy};
    return *copy;
}

bool FinishPool::Recall(rf::GameObject& copy, const rf::GameObject& original) {
    // Every refusal comes before the first change, so a refused platform is left as play had it. A
    // template that is itself inactive is refused because Take always switches a kept copy on.
    if (!original.activeSelf() || !SameComponents(copy, original) || copy.transform().childCount() != 0 ||
        original.transform().childCount() != 0 || !SameLook(copy, original))
        return false;
    // Out of play first: its components hear OnDisable while its scene still stands.
    copy.SetActive(false);
    const std::string& name = copy.name();
    // With prefix and suffix both matching, the length test rules out anything between them: for a
    // template "Finish", "Finish(Clone)" has 6 + 7 = 13 characters and stays, while
    // "Finish2(Clone)" is renamed.
    if (name.size() != original.name().size() + kCopySuffix.size() || !name.starts_with(original.name()) ||
        !name.ends_with(kCopySuffix))
        copy.SetName(original.name(), kCopySuffix);
    if (copy.tag() != original.tag()) copy.SetTag(original.tag());
    rf::Transform& transform = copy.transform();
    transform.SetLocalPosition(original.transform().localPosition());
    transform.SetLocalRotation(original.transform().localRotation());
    transform.SetLocalScale(original.transform().localScale());
    const auto &components = copy.components(), &modelComponents = original.components();
    // Pairs components by index, so it depends on the SameComponents check above.
    for (size_t i = 0; i < components.size(); ++i) components[i]->SetEnabled(modelComponents[i]->enabled());
    transform.SetParent(&Holder(), false);
    return true;
}

void FinishPool::BeforeSceneUnload(rf::Scene& scene) {
    rf::GameObject* copy = lent_.copy.Get();
    const rf::GameObject* original = lent_.original.Get();
    // The scene test precedes Recall, which would otherwise switch off a platform whose own scene
    // is staying.
    if (copy && original && &copy->scene() == &scene && Recall(*copy, *original)) kept_ = lent_;
    lent_ = {};
}

} // namespace content
