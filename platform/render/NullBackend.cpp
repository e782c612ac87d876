// The null backend: draws nothing per frame, so headless runs and tests pay only for building
// the draw list. For screenshots it paints the draw list in software: a plain rasteriser with
// a depth buffer, perspective correct interpolation, the GL shaders' lighting (the same model
// and numbers: per vertex, the blob shadow per pixel), nearest texture sampling (filtered for
// the background) and alpha blending. It shows the scene's layout, colours and shading faithfully;
// it has no soft particle dots, and triangles crossing the near plane are dropped, not clipped.
#include "platform/render/RenderBackend.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rf {

namespace {

struct Canvas {
    int width = 0, height = 0;
    std::vector<Vec4> color;
    std::vector<float> depth;

    void Reset(int w, int h, Color clear) {
        width = w, height = h;
        color.assign(size_t(w) * size_t(h), Vec4(clear.r, clear.g, clear.b, clear.a));
        depth.assign(size_t(w) * size_t(h), std::numeric_limits<float>::infinity());
    }
    void Blend(int x, int y, Vec4 c) {
        Vec4& dst = color[size_t(y) * size_t(width) + size_t(x)];
        const float a = std::clamp(c.w, 0.0f, 1.0f);
        dst = Vec4(Vec3(c) * a + Vec3(dst) * (1.0f - a), a + dst.w * (1.0f - a));
    }
};

struct ScreenVertex {
    Vec3 screen; // pixels, depth in z (NDC)
    Vec2 uv;
    Vec4 color;
    Vec3 highlight{0, 0, 0}; // added to the colour after the texture
    Vec2 shadowAcross{0, 0}; // from the blob shadow's centre, in its radius at this drop
    float shadow = 0.0f;     // the share of light it takes right under its centre
    float invW = 1.0f;       // 1 / clip w, for perspective correct attributes
};

Vec4 ToVec4(Color c) {
    return {c.r, c.g, c.b, c.a};
}
Vec4 SampleOr(const Texture* texture, Vec2 uv) {
    return texture ? ToVec4(texture->Sample(uv)) : Vec4(1.0f);
}

float Smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The blob shadow as the GL shaders make it: its reach down per vertex, its round shape per
// pixel from the squared distance across.
struct VertexShadow {
    Vec2 across{0, 0};
    float weight = 0.0f;
};
VertexShadow ShadowVertex(const FrameView& view, Vec3 world, float facing) {
    if (!view.hasShadow) return {};
    const Vec3 offset = world - view.shadowCenter;
    const float drop = -offset.y, reach = std::max(view.shadowReach, 1e-3f);
    const float radius = std::max(view.shadowRadius * (1.0f + 0.5f * drop / reach), 1e-3f);
    const float fade = view.shadowStrength * std::clamp(drop * 20.0f, 0.0f, 1.0f) *
                       (1.0f - std::clamp(drop / reach, 0.0f, 1.0f));
    return {Vec2(offset.x, offset.z) / radius, fade * facing};
}
float ShadowAt(Vec2 across, float weight) {
    return weight * (1.0f - Smoothstep(0.09f, 1.0f, glm::dot(across, across)));
}

// What a lit vertex gets, as the GL vertex shader makes it: the light that multiplies its
// colour, the highlight added to it and how much it faces up.
struct VertexLight {
    Vec3 light{1, 1, 1}, highlight{0, 0, 0};
    float facing = 0.0f;
};
VertexLight LightVertex(const FrameView& view, Vec3 world, Vec3 normal) {
    const Shading& shading = view.shading;
    const Vec3 n = glm::normalize(normal), v = glm::normalize(view.cameraPosition - world);
    const Vec3 l = -view.lightDirection;
    const float diffuse = std::max(glm::dot(n, l), 0.0f);
    const float edge = 1.0f - std::max(glm::dot(n, v), 0.0f);
    const Vec3 ambient = Vec3(view.ambient.r, view.ambient.g, view.ambient.b) *
                         (1.0f - shading.ambientFall * 0.5f * (1.0f - n.y));
    const Vec3 lightColor(view.lightColor.r, view.lightColor.g, view.lightColor.b);
    VertexLight out;
    out.light = ambient + lightColor * diffuse + Vec3(shading.rim * edge * edge * edge);
    out.highlight = lightColor * (shading.highlight *
                                  std::pow(std::max(glm::dot(n, glm::normalize(l + v)), 0.0f),
                                           std::max(shading.shininess, 1.0f)) *
                                  std::min(diffuse * 4.0f, 1.0f));
    out.facing = std::clamp(n.y * 2.0f, 0.0f, 1.0f);
    return out;
}

// Fills one triangle; depthTest compares and writes the depth buffer, blend mixes by alpha;
// with a view, each pixel takes the blob shadow.
void FillTriangle(Canvas& canvas, const ScreenVertex (&v)[3], const Texture* texture, bool depthTest,
                  bool writeDepth, bool blend, const FrameView* litBy = nullptr) {
    const Vec2 a(v[0].screen), b(v[1].screen), c(v[2].screen);
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(area) < 1e-8f) return;
    const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(canvas.width - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(canvas.height - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Vec2 p(float(x) + 0.5f, float(y) + 0.5f);
            const float w0 = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
            const float w1 = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const size_t at = size_t(y) * size_t(canvas.width) + size_t(x);
            const float z = w0 * v[0].screen.z + w1 * v[1].screen.z + w2 * v[2].screen.z;
            if (depthTest && z >= canvas.depth[at]) continue;
            // The attributes vary linearly in the world, not on the screen.
            const float p0 = w0 * v[0].invW, p1 = w1 * v[1].invW, p2 = w2 * v[2].invW;
            const float sum = p0 + p1 + p2;
            const float q0 = p0 / sum, q1 = p1 / sum, q2 = p2 / sum;
            const Vec2 uv = v[0].uv * q0 + v[1].uv * q1 + v[2].uv * q2;
            Vec4 color = (v[0].color * q0 + v[1].color * q1 + v[2].color * q2) * SampleOr(texture, uv);
            if (litBy) {
                const Vec3 lit =
                    Vec3(color) + v[0].highlight * q0 + v[1].highlight * q1 + v[2].highlight * q2;
                const float shadow =
                    ShadowAt(v[0].shadowAcross * q0 + v[1].shadowAcross * q1 + v[2].shadowAcross * q2,
                             v[0].shadow * q0 + v[1].shadow * q1 + v[2].shadow * q2);
                color = Vec4(lit * (1.0f - shadow), color.w);
            }
            if (blend)
                canvas.Blend(x, y, color);
            else
                canvas.color[at] = Vec4(Vec3(color), 1.0f);
            if (writeDepth) canvas.depth[at] = z;
        }
}

class NullBackend final : public RenderBackend {
public:
    const char* name() const override { return "null"; }
    void Submit(const DrawList&) override {}
    bool ReadPixels(const DrawList& list, Picture& out) override;

private:
    void PaintBackground(const FrameView& view);
    void PaintMesh(const FrameView& view, const DrawItem& item, bool blend);
    void PaintBillboard(const FrameView& view, const Billboard& billboard);
    void PaintUi(const UiBatch& batch);

    Canvas canvas_;
};

bool NullBackend::ReadPixels(const DrawList& list, Picture& out) {
    const FrameView& view = list.view;
    const int width = std::max(1, int(view.screenSize.x)), height = std::max(1, int(view.screenSize.y));
    canvas_.Reset(width, height, view.clearColor);
    if (view.hasCamera) {
        PaintBackground(view);
        for (const DrawItem& item : list.opaque) PaintMesh(view, item, false);
        for (const DrawItem& item : list.transparent) PaintMesh(view, item, true);
        for (const Billboard& billboard : list.billboards) PaintBillboard(view, billboard);
    }
    if (list.ui) PaintUi(*list.ui);

    out.width = width;
    out.height = height;
    out.rgba.resize(size_t(width) * size_t(height) * 4);
    // The screen is opaque, as in the GL backend's screenshots.
    for (size_t i = 0; i < canvas_.color.size(); ++i) {
        for (int k = 0; k < 3; ++k)
            out.rgba[i * 4 + size_t(k)] =
                uint8_t(std::clamp(canvas_.color[i][k], 0.0f, 1.0f) * 255.0f + 0.5f);
        out.rgba[i * 4 + 3] = 255;
    }
    return true;
}

void NullBackend::PaintBackground(const FrameView& view) {
    if (!view.background) return;
    // Filtered as the GL backend filters it: a small gradient stretched over the screen would
    // otherwise show its steps.
    const Texture& picture = *view.background;
    const float tw = float(std::max(1, picture.width())), th = float(std::max(1, picture.height()));
    const auto texel = [&](float x, float y) {
        return ToVec4(picture.Sample(
            {(std::clamp(x, 0.0f, tw - 1.0f) + 0.5f) / tw, (std::clamp(y, 0.0f, th - 1.0f) + 0.5f) / th}));
    };
    for (int y = 0; y < canvas_.height; ++y)
        for (int x = 0; x < canvas_.width; ++x) {
            const float u = (float(x) + 0.5f) / float(canvas_.width) * tw - 0.5f;
            const float t = (float(y) + 0.5f) / float(canvas_.height) * th - 0.5f;
            const float x0 = std::floor(u), y0 = std::floor(t), fx = u - x0, fy = t - y0;
            const Vec4 bottom = glm::mix(texel(x0, y0), texel(x0 + 1, y0), fx);
            const Vec4 top = glm::mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), fx);
            canvas_.Blend(x, y, glm::mix(bottom, top, fy));
        }
}

void NullBackend::PaintMesh(const FrameView& view, const DrawItem& item, bool blend) {
    const Mesh& mesh = *item.mesh;
    const Mat4 mvp = view.viewProjection * item.model;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    const bool lit = item.lit && view.hasLight;
    const auto& positions = mesh.positions();
    const auto& indices = mesh.indices();
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        ScreenVertex v[3];
        bool behind = false;
        for (int k = 0; k < 3; ++k) {
            const uint32_t index = indices[i + size_t(k)];
            const Vec4 clip = mvp * Vec4(positions[index], 1.0f);
            if (clip.w <= 1e-5f) behind = true;
            const Vec3 ndc = Vec3(clip) / clip.w;
            v[k].screen = {(ndc.x * 0.5f + 0.5f) * float(canvas_.width),
                           (ndc.y * 0.5f + 0.5f) * float(canvas_.height), ndc.z};
            v[k].invW = 1.0f / std::max(clip.w, 1e-5f);
            v[k].uv = index < mesh.uv().size() ? mesh.uv()[index] : Vec2(0);
            Vec4 color = ToVec4(item.color);
            if (index < mesh.colors().size()) color *= ToVec4(mesh.colors()[index]);
            if (lit) {
                const Vec3 normal = index < mesh.normals().size() ? mesh.normals()[index] : Vec3(0, 1, 0);
                const Vec3 world = Vec3(item.model * Vec4(positions[index], 1.0f));
                const VertexLight light = LightVertex(view, world, normalMatrix * normal);
                color = Vec4(Vec3(color) * light.light, color.w);
                v[k].highlight = light.highlight;
                const VertexShadow shadow = ShadowVertex(view, world, light.facing);
                v[k].shadowAcross = shadow.across;
                v[k].shadow = shadow.weight;
            }
            v[k].color = color;
        }
        if (!behind) FillTriangle(canvas_, v, item.texture, true, !blend, blend, lit ? &view : nullptr);
    }
}

void NullBackend::PaintBillboard(const FrameView& view, const Billboard& billboard) {
    const Vec3 right = billboard.Right(view), up = billboard.Up(view);
    const Vec3 half = (right + up) * (billboard.size * 0.5f);
    const Vec3 otherHalf = (right - up) * (billboard.size * 0.5f);
    const Vec3 corners[4] = {billboard.position - half, billboard.position + otherHalf,
                             billboard.position + half, billboard.position - otherHalf};
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ScreenVertex v[4];
    for (int k = 0; k < 4; ++k) {
        const Vec4 clip = view.viewProjection * Vec4(corners[k], 1.0f);
        if (clip.w <= 1e-5f) return;
        const Vec3 ndc = Vec3(clip) / clip.w;
        v[k] = {{(ndc.x * 0.5f + 0.5f) * float(canvas_.width), (ndc.y * 0.5f + 0.5f) * float(canvas_.height),
                 ndc.z},
                uvs[k],
                ToVec4(billboard.color)};
    }
    const ScreenVertex first[3] = {v[0], v[1], v[2]}, second[3] = {v[0], v[2], v[3]};
    FillTriangle(canvas_, first, billboard.texture, true, false, true);
    FillTriangle(canvas_, second, billboard.texture, true, false, true);
}

void NullBackend::PaintUi(const UiBatch& batch) {
    for (const UiDrawCommand& command : batch.commands)
        for (uint32_t i = command.firstIndex; i + 2 < command.firstIndex + command.indexCount; i += 3) {
            ScreenVertex v[3];
            for (uint32_t k = 0; k < 3; ++k) {
                const UiVertex& source = batch.vertices.at(batch.indices.at(i + k));
                v[k] = {Vec3(source.position, 0.0f), source.uv, ToVec4(source.color)};
            }
            FillTriangle(canvas_, v, command.texture, false, false, true);
        }
}

} // namespace

std::unique_ptr<RenderBackend> MakeNullBackend() {
    return std::make_unique<NullBackend>();
}

} // namespace rf
