#include "content/SkinMeshes.hpp"

#include "content/DataFiles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace content {
namespace {

using game::SkinPattern;
using game::SkinShape;

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 40; // around the vertical axis
constexpr int kRings = 28;    // pole to pole

float Sign(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

// The twelve corners of an icosahedron: spot centres spread evenly over the ball.
const std::array<rf::Vec3, 12>& SpotCentres() {
    static const std::array<rf::Vec3, 12> centres = [] {
        const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
        std::array<rf::Vec3, 12> c{rf::Vec3(-1, t, 0),  rf::Vec3(1, t, 0),   rf::Vec3(-1, -t, 0),
                                   rf::Vec3(1, -t, 0),  rf::Vec3(0, -1, t),  rf::Vec3(0, 1, t),
                                   rf::Vec3(0, -1, -t), rf::Vec3(0, 1, -t),  rf::Vec3(t, 0, -1),
                                   rf::Vec3(t, 0, 1),   rf::Vec3(-t, 0, -1), rf::Vec3(-t, 0, 1)};
        for (rf::Vec3& v : c) v = glm::normalize(v);
        return c;
    }();
    return centres;
}

// Whether a point of the unit ball (by its direction) lies inside the pattern.
bool InPattern(SkinPattern pattern, rf::Vec3 d) {
    switch (pattern) {
    case SkinPattern::Plain:
        return false;
    case SkinPattern::Stripes:
        return int(std::floor((d.y + 1.0f) * 3.5f)) % 2 == 1;
    case SkinPattern::Band:
        return std::fabs(d.y) < 0.22f;
    case SkinPattern::Spots:
        for (const rf::Vec3& centre : SpotCentres())
            if (glm::dot(d, centre) > 0.94f) return true;
        return false;
    }
    return false;
}

// The surface point of a shape in a unit direction.
rf::Vec3 Surface(SkinShape shape, rf::Vec3 d) {
    switch (shape) {
    case SkinShape::Sphere:
    case SkinShape::Faceted:
        return d * 0.5f;
    case SkinShape::RoundedCube: {
        // A superellipsoid: flat faces with rounded edges and corners.
        const auto push = [](float v) { return Sign(v) * std::pow(std::fabs(v), 0.35f); };
        return rf::Vec3(push(d.x), push(d.y), push(d.z)) * 0.4f;
    }
    case SkinShape::Bumpy: {
        const float lat = std::asin(std::clamp(d.y, -1.0f, 1.0f));
        const float lon = std::atan2(d.z, d.x);
        const float bumps = std::cos(8.0f * lat) * std::cos(9.0f * lon) * std::cos(lat);
        return d * (0.47f + 0.03f * bumps);
    }
    case SkinShape::Pumpkin: {
        // Ribs along the meridians, slightly squat.
        const float lon = std::atan2(d.z, d.x);
        const float across = 1.0f - d.y * d.y;
        const float r = 0.5f * (1.0f - 0.06f * (1.0f - std::cos(8.0f * lon)) * across);
        return rf::Vec3(d.x * r, d.y * r * 0.86f, d.z * r);
    }
    case SkinShape::Egg: {
        // Taller than wide, the lower end fuller than the upper one.
        const float waist = 1.0f - 0.14f * d.y;
        return rf::Vec3(d.x * 0.44f * waist, d.y * 0.54f, d.z * 0.44f * waist);
    }
    }
    return d * 0.5f;
}

rf::Vec3 Direction(float theta, float phi) {
    // At the top pole sin(pi) comes out a hair below zero in floats; a shape that swells small
    // values (the rounded cube) would turn that into a little mirrored ring of faces wound the
    // wrong way, which the GL backend culls. The pole is one point.
    const float across = std::max(std::sin(theta), 0.0f);
    return {across * std::cos(phi), -std::cos(theta), across * std::sin(phi)};
}

// A smooth surface laid out like rf::Mesh::Sphere (rings from the bottom pole), with normals
// taken from the surface's own slopes, so the seam and the ribs shade without creases.
std::shared_ptr<rf::Mesh> SmoothMesh(const SkinDescription& skin) {
    // Sized once: grown by doubling, every skin kept up to twice the room it uses.
    constexpr size_t kVertices = size_t(kRings + 1) * size_t(kSegments + 1);
    std::vector<rf::Vec3> positions, normals;
    std::vector<rf::Color> colours;
    positions.reserve(kVertices);
    normals.reserve(kVertices);
    colours.reserve(kVertices);
    const float step = 1e-3f;
    for (int ring = 0; ring <= kRings; ++ring) {
        const float theta = float(ring) / float(kRings) * kPi;
        for (int seg = 0; seg <= kSegments; ++seg) {
            // The last column repeats the first exactly, so the seam has no crack for the
            // faces behind to show through.
            const float phi = seg == kSegments ? 0.0f : float(seg) / float(kSegments) * 2.0f * kPi;
            const rf::Vec3 d = Direction(theta, phi);
            const rf::Vec3 p = Surface(skin.shape, d);
            const rf::Vec3 alongTheta = Surface(skin.shape, Direction(theta + step, phi)) - p;
            const rf::Vec3 alongPhi = Surface(skin.shape, Direction(theta, phi + step)) - p;
            rf::Vec3 n = glm::cross(alongTheta, alongPhi);
            n = glm::length(n) > 1e-9f ? glm::normalize(n) : d; // at the poles the slopes vanish
            if (glm::dot(n, d) < 0.0f) n = -n;
            positions.push_back(p);
            normals.push_back(n);
            colours.push_back(InPattern(skin.pattern, d) ? skin.accent : rf::Color::White());
        }
    }
    std::vector<uint32_t> indices;
    indices.reserve(size_t(kRings) * size_t(kSegments) * 6);
    const auto stride = uint32_t(kSegments + 1);
    for (uint32_t ring = 0; ring < uint32_t(kRings); ++ring)
        for (uint32_t seg = 0; seg < uint32_t(kSegments); ++seg) {
            const uint32_t a = ring * stride + seg, b = a + stride;
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    auto mesh = std::make_shared<rf::Mesh>();
    mesh->SetPositions(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetColors(std::move(colours));
    mesh->SetIndices(std::move(indices));
    return mesh;
}

// A gem-like ball: an icosahedron split once and pushed onto the sphere, every face flat.
std::shared_ptr<rf::Mesh> FacetedMesh(const SkinDescription& skin) {
    const auto& corners = SpotCentres();
    static constexpr std::array<std::array<int, 3>, 20> kFaces{
        {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
         {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
         {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}}};
    std::vector<rf::Vec3> positions;
    std::vector<rf::Color> colours;
    auto triangle = [&](rf::Vec3 a, rf::Vec3 b, rf::Vec3 c) {
        const rf::Color colour =
            InPattern(skin.pattern, glm::normalize(a + b + c)) ? skin.accent : rf::Color::White();
        for (rf::Vec3 v : {a, b, c}) {
            positions.push_back(Surface(skin.shape, v));
            colours.push_back(colour);
        }
    };
    for (const auto& face : kFaces) {
        const rf::Vec3 a = corners[size_t(face[0])], b = corners[size_t(face[1])],
                       c = corners[size_t(face[2])];
        const rf::Vec3 ab = glm::normalize(a + b), bc = glm::normalize(b + c), ca = glm::normalize(c + a);
        triangle(a, ab, ca);
        triangle(ab, b, bc);
        triangle(ca, bc, c);
        triangle(ab, bc, ca);
    }
    std::vector<uint32_t> indices(positions.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i);
    auto mesh = std::make_shared<rf::Mesh>();
    mesh->SetPositions(std::move(positions));
    mesh->SetColors(std::move(colours));
    mesh->SetIndices(std::move(indices));
    mesh->RecalculateNormals(); // no vertex is shared, so every face keeps its own normal
    return mesh;
}

// Icon raster: a small software renderer with a depth buffer, drawn at three times the icon
// size and averaged down so the edges are smooth.
class IconRaster {
public:
    IconRaster(int size, int supersample) : size_(size), ss_(supersample), full_(size * supersample) {
        colour_.assign(size_t(full_ * full_), rf::Vec4(0.0f));
        depth_.assign(size_t(full_ * full_), 1e9f);
    }

    void Draw(const rf::Mesh& mesh, rf::Color base) {
        // Turned a little to the side and towards the viewer, who looks along +Z.
        const rf::Quat turn = rf::EulerToQuat(rf::Vec3(-20.0f, 30.0f, 0.0f));
        const auto& positions = mesh.positions();
        const auto& normals = mesh.normals();
        const auto& colours = mesh.colors();
        const auto& indices = mesh.indices();
        const float scale = float(full_) * 0.86f; // leaves a margin round a ball of radius 0.5
        projected_.resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            const rf::Vec3 p = turn * positions[i];
            projected_[i] = {float(full_) * 0.5f - p.x * scale, float(full_) * 0.5f + p.y * scale, p.z};
        }
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const uint32_t idx[3] = {indices[t], indices[t + 1], indices[t + 2]};
            Vertex v[3];
            bool facesAway = true;
            for (int k = 0; k < 3; ++k) {
                v[k].screen = projected_[idx[k]];
                v[k].normal = turn * (idx[k] < normals.size() ? normals[idx[k]] : rf::Vec3(0, 1, 0));
                const rf::Color c = idx[k] < colours.size() ? colours[idx[k]] : rf::Color::White();
                v[k].colour = rf::Vec3(c.r * base.r, c.g * base.g, c.b * base.b);
                facesAway = facesAway && v[k].normal.z > 0.0f;
            }
            // The far side of the closed ball (every corner's normal turned from the viewer,
            // who looks along +Z) is hidden behind the near side: no need to draw it.
            if (!facesAway) Triangle(v);
        }
    }

    std::vector<uint8_t> Resolve() const {
        std::vector<uint8_t> pixels(size_t(size_ * size_ * 4));
        const float samples = float(ss_ * ss_);
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                rf::Vec4 sum(0.0f);
                for (int sy = 0; sy < ss_; ++sy)
                    for (int sx = 0; sx < ss_; ++sx)
                        sum += colour_[size_t((y * ss_ + sy) * full_ + x * ss_ + sx)];
                // The samples hold premultiplied colour; the texture wants straight alpha.
                const float alpha = sum.w / samples;
                const rf::Vec3 straight = alpha > 0.0f ? rf::Vec3(sum) / sum.w : rf::Vec3(0.0f);
                uint8_t* out = &pixels[size_t((y * size_ + x) * 4)];
                out[0] = ToByte(straight.x);
                out[1] = ToByte(straight.y);
                out[2] = ToByte(straight.z);
                out[3] = ToByte(alpha);
            }
        return pixels;
    }

private:
    struct Vertex {
        rf::Vec3 screen; // pixels, y up (the texture's first row is the bottom one), depth
        rf::Vec3 normal;
        rf::Vec3 colour;
    };

    static uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

    static rf::Vec3 Shade(rf::Vec3 normal, rf::Vec3 colour) {
        static const rf::Vec3 light =
            glm::normalize(rf::Vec3(0.5f, 0.8f, -0.6f)); // towards the light, upper left
        static const rf::Vec3 half = glm::normalize(light + rf::Vec3(0, 0, -1));
        const rf::Vec3 n = glm::normalize(normal);
        const float diffuse = std::max(glm::dot(n, light), 0.0f);
        const float h = std::max(glm::dot(n, half), 0.0f);
        const float h4 = (h * h) * (h * h), h8 = h4 * h4;
        const float specular = h8 * h8 * h8 * h4; // h to the 28th
        return colour * (0.42f + 0.68f * diffuse) + rf::Vec3(0.45f * specular);
    }

    void Triangle(const Vertex (&v)[3]) {
        const rf::Vec2 a(v[0].screen), b(v[1].screen), c(v[2].screen);
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) < 1e-8f) return;
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(full_ - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(full_ - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        const float inverse = 1.0f / area;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const rf::Vec2 p(float(x) + 0.5f, float(y) + 0.5f);
                const float w0 = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) * inverse;
                const float w1 = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) * inverse;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                const float z = w0 * v[0].screen.z + w1 * v[1].screen.z + w2 * v[2].screen.z;
                const size_t at = size_t(y * full_ + x);
                if (z >= depth_[at]) continue; // nearer to the viewer is smaller z
                depth_[at] = z;
                const rf::Vec3 n = w0 * v[0].normal + w1 * v[1].normal + w2 * v[2].normal;
                const rf::Vec3 colour = w0 * v[0].colour + w1 * v[1].colour + w2 * v[2].colour;
                colour_[at] = rf::Vec4(Shade(n, colour), 1.0f);
            }
    }

    int size_, ss_, full_;
    std::vector<rf::Vec4> colour_;
    std::vector<float> depth_;
    std::vector<rf::Vec3> projected_;
};

} // namespace

std::shared_ptr<rf::Mesh> SkinMesh(const SkinDescription& skin) {
    return skin.shape == SkinShape::Faceted ? FacetedMesh(skin) : SmoothMesh(skin);
}

namespace {

std::vector<uint8_t> PaintSkinIcon(const rf::Mesh& mesh, rf::Color base, int size) {
    IconRaster raster(size, 3);
    raster.Draw(mesh, base);
    return raster.Resolve();
}

struct SkinLook {
    std::shared_ptr<rf::Mesh> mesh;
    std::shared_ptr<rf::Sprite> icon;
};

bool SameLook(const SkinDescription& a, const SkinDescription& b) {
    return a.shape == b.shape && a.pattern == b.pattern && a.colour == b.colour && a.accent == b.accent;
}

// A skin looks the same in every engine of the process: its mesh is made once, its icon
// painted the first time the shop shows it (or when warmed).
SkinLook LookOf(const SkinDescription& skin) {
    static std::mutex lock;
    static std::vector<std::pair<SkinDescription, SkinLook>> looks;
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& [description, look] : looks)
        if (SameLook(description, skin)) return look;
    SkinLook look;
    look.mesh = SkinMesh(skin);
    look.icon = rf::Sprite::FromTexture(rf::Texture::Deferred(
        kSkinIconSize, kSkinIconSize, rf::TextureFormat::Rgba8,
        [mesh = look.mesh, colour = skin.colour] { return PaintSkinIcon(*mesh, colour, kSkinIconSize); }));
    looks.emplace_back(skin, look);
    return look;
}

} // namespace

std::shared_ptr<rf::Texture> DrawSkinIcon(const rf::Mesh& mesh, rf::Color base, int size) {
    return rf::Texture::FromRgba8(size, size, PaintSkinIcon(mesh, base, size));
}

std::shared_ptr<game::BallView> BuildBallView(const std::vector<SkinDescription>& skins) {
    auto view = std::make_shared<game::BallView>();
    view->listData.reserve(skins.size());
    for (const SkinDescription& skin : skins) {
        game::Ball ball;
        ball.id = skin.id;
        ball.unlockType = skin.unlockType;
        ball.unlockCondition = skin.unlockCondition;
        ball.isLocked = skin.locked;
        const SkinLook look = LookOf(skin);
        ball.mesh = look.mesh;
        ball.material = rf::Material::Create("Skin " + skin.name, skin.colour);
        ball.limbs = skin.limbs;
        ball.icon = look.icon;
        view->listData.push_back(std::move(ball));
    }
    return view;
}

std::shared_ptr<game::BallView> LoadBallView() {
    const std::filesystem::path file = DataFile("skins.json");
    return BuildBallView(game::SkinCatalogLoader::LoadFile(file));
}

} // namespace content
