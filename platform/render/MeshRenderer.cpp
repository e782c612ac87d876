#include "platform/render/MeshRenderer.hpp"

namespace rf {

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    if (HasOwner()) transform().Touch();
}

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Behaviour<MeshRenderer>(other), shared_(other.own_ ? other.own_ : other.shared_) {}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::Awake() {
    filter_ = GetComponent<MeshFilter>();
}
void MeshRenderer::OnEnable() {
    gameObject().engine().Live<MeshRenderer>().Add(*this, slot_);
    transform().Touch(); // the bounds above take this renderer in
}
void MeshRenderer::OnDisable() {
    slot_.Leave();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    shared_ = std::move(material);
    own_.reset();
}

Material& MeshRenderer::material() {
    if (!own_) {
        own_ = shared_ ? std::make_shared<Material>(*shared_) : std::make_shared<Material>();
        own_->SetName(own_->name() + " (Instance)");
    }
    return *own_;
}

const Mesh* MeshRenderer::mesh() const {
    if (!filter_ && HasOwner()) filter_ = GetComponent<MeshFilter>();
    MeshFilter* filter = filter_.Get();
    return filter ? filter->mesh().get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    const Mesh* drawn = mesh();
    if (!drawn) return {transform().position(), {0, 0, 0}};
    return drawn->bounds().Transformed(transform().LocalToWorldMatrix());
}

} // namespace rf
