#include "platform/render/MeshRenderer.hpp"

namespace rf {

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    if (HasOwner()) transform().Touch();
}

// own_, filter_ and slot_ start empty, so the copy finds its own filter and lists itself.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Behaviour<MeshRenderer>(other), shared_(other.own_ ? other.own_ : other.shared_) {}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::Awake() {
    filter_ = GetComponent<MeshFilter>();
    transform().Touch(); // the bounds above take this renderer in
}
// The bounds count a renderer whether it is enabled or not, so switching it on or off leaves
// them as they are (a tower put back switches thousands on at each load).
void MeshRenderer::OnEnable() {
    gameObject().engine().Live<MeshRenderer>().Add(*this, slot_);
}
void MeshRenderer::OnDisable() {
    slot_.Leave();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    shared_ = std::move(material);
    // This can free the private copy, so references from material() must not be kept across it.
    own_.reset();
}

namespace {
constexpr std::string_view kInstanceSuffix = " (Instance)";
}

Material& MeshRenderer::material() {
    if (!own_) {
        own_ = shared_ ? std::make_shared<Material>(*shared_) : std::make_shared<Material>();
        own_->SetName(own_->name() + std::string(kInstanceSuffix));
    }
    return *own_;
}

void MeshRenderer::ResetMaterials(const std::shared_ptr<Material>& material) {
    // Most renderers put back hold the material already: no count to move up and down again.
    if (shared_ != material) shared_ = material;
    if (!own_) return;
    if (!shared_) {
        own_.reset();
        return;
    }
    // A part coloured as its template last level (most are) holds all of it still.
    if (!OwnStillHoldsShared()) RefreshOwn();
}

bool MeshRenderer::OwnStillHoldsShared() const {
    // Stamps are never reused, so equal stamps mean these very materials, unchanged since.
    return own_->stateStamp() == refreshedOwnStamp_ && shared_->stateStamp() == refreshedSharedStamp_ &&
           own_->mainTexture == shared_->mainTexture && own_->renderQueue == shared_->renderQueue &&
           own_->lit == shared_->lit;
}

void MeshRenderer::RefreshOwn() {
    own_->CopyPropertiesFrom(*shared_);
    const std::string& base = shared_->name();
    const std::string& name = own_->name();
    if (name.size() != base.size() + kInstanceSuffix.size() || !name.starts_with(base) ||
        !name.ends_with(kInstanceSuffix))
        own_->SetName(base + std::string(kInstanceSuffix));
    refreshedOwnStamp_ = own_->stateStamp();
    refreshedSharedStamp_ = shared_->stateStamp();
}

// The kept filter is resolved once per call: the draw walk asks for every renderer it draws.
const Mesh* MeshRenderer::mesh() const {
    MeshFilter* filter = filter_.Get();
    if (!filter && HasOwner()) {
        filter_ = GetComponent<MeshFilter>();
        filter = filter_.Get();
    }
    return filter ? filter->mesh().get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    const Mesh* drawn = mesh();
    if (!drawn) return {transform().position(), {0, 0, 0}};
    return drawn->bounds().Transformed(transform().LocalToWorldMatrix());
}

} // namespace rf
