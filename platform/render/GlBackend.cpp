// The OpenGL ES 3.0 backend (also WebGL 2 under Emscripten): only the ES 3.0 subset, shaders in
// "#version 300 es". Meshes are uploaded once per version and kept by serial; the renderers that
// share a mesh, a texture and lighting are drawn as one instanced call, their matrices and
// colours streamed per frame; billboards and the UI go through one streamed vertex buffer whose
// storage is reused from frame to frame.
#include "platform/core/Log.hpp"
#include "platform/render/RenderBackend.hpp"

#ifndef __EMSCRIPTEN__
#include "platform/core/SystemLibrary.hpp"
#endif

#include <GLES3/gl3.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace rf {

namespace {

#ifndef __EMSCRIPTEN__
// On the desktop the GL library is opened when the first GL backend is made, not linked: a
// run without a window never maps it or its dispatch layer. Its entry points are kept under
// the GL names, in this file only, so the drawing code reads as plain GL.
#define RF_GL_ENTRY_POINTS(X)                                                                                \
    X(glActiveTexture)                                                                                       \
    X(glAttachShader)                                                                                        \
    X(glBindBuffer)                                                                                          \
    X(glBindTexture)                                                                                         \
    X(glBindVertexArray)                                                                                     \
    X(glBlendFunc)                                                                                           \
    X(glBufferData)                                                                                          \
    X(glBufferSubData)                                                                                       \
    X(glClear)                                                                                               \
    X(glClearColor)                                                                                          \
    X(glCompileShader)                                                                                       \
    X(glCreateProgram)                                                                                       \
    X(glCreateShader)                                                                                        \
    X(glDeleteBuffers)                                                                                       \
    X(glDeleteProgram)                                                                                       \
    X(glDeleteShader)                                                                                        \
    X(glDeleteTextures)                                                                                      \
    X(glDeleteVertexArrays)                                                                                  \
    X(glDepthFunc)                                                                                           \
    X(glDepthMask)                                                                                           \
    X(glDisable)                                                                                             \
    X(glDrawArrays)                                                                                          \
    X(glDrawElementsInstanced)                                                                               \
    X(glEnable)                                                                                              \
    X(glEnableVertexAttribArray)                                                                             \
    X(glFlush)                                                                                               \
    X(glFrontFace)                                                                                           \
    X(glGenBuffers)                                                                                          \
    X(glGenTextures)                                                                                         \
    X(glGenVertexArrays)                                                                                     \
    X(glGetError)                                                                                            \
    X(glGetProgramInfoLog)                                                                                   \
    X(glGetProgramiv)                                                                                        \
    X(glGetShaderInfoLog)                                                                                    \
    X(glGetShaderiv)                                                                                         \
    X(glGetString)                                                                                           \
    X(glGetUniformLocation)                                                                                  \
    X(glLinkProgram)                                                                                         \
    X(glPixelStorei)                                                                                         \
    X(glReadPixels)                                                                                          \
    X(glShaderSource)                                                                                        \
    X(glTexImage2D)                                                                                          \
    X(glTexParameteri)                                                                                       \
    X(glUniform1i)                                                                                           \
    X(glUniform3f)                                                                                           \
    X(glUniform4f)                                                                                           \
    X(glUniformMatrix4fv)                                                                                    \
    X(glUseProgram)                                                                                          \
    X(glVertexAttribDivisor)                                                                                 \
    X(glVertexAttribPointer)                                                                                 \
    X(glViewport)

#define RF_GL_POINTER(name) decltype(&::name) name = nullptr;
RF_GL_ENTRY_POINTS(RF_GL_POINTER)
#undef RF_GL_POINTER

// Looks the entry points up once per process (the library stays open); false when the
// library or one of them is missing.
bool LoadGl() {
    static const bool loaded = [] {
        const SystemLibrary gles("libGLESv2.so.2");
        bool complete = gles.opened();
#define RF_GL_LOOKUP(name) complete = gles.Find(name, #name) && complete;
        RF_GL_ENTRY_POINTS(RF_GL_LOOKUP)
#undef RF_GL_LOOKUP
        return complete;
    }();
    return loaded;
}
#else
bool LoadGl() {
    return true; // WebGL comes with the page
}
#endif

// Per instance: the model matrix (locations 4-7), the normal matrix (8-10) and the colour (11).
// Lighting is made per vertex (the tower's meshes are smooth and fine enough for it, and a
// software renderer or a phone pays for every pixel): diffuse with an ambient that falls off
// from tops to sides, a soft highlight and a rim on the faces seen side-on (tinted by the
// surface, so dark parts stay dark). uShading: ambient fall, highlight strength, tightness, rim.
// The offset from the shadow's centre is made here in full precision, so the fragment stage
// works on small numbers however deep the tower goes.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
layout(location = 11) in vec4 iColor;
uniform mat4 uViewProjection;
uniform bool uLit;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 uShading;
uniform vec3 uCameraPosition;
uniform vec3 uShadowCenter;
uniform vec3 uShadow; // radius, reach, strength (0: none)
// Few varyings, since a software renderer pays for each on every pixel: the light is folded
// into the colour; the highlight's strength and how much the face looks up ride with the uv.
out vec4 vUv;     // uv, highlight, facing up
out vec4 vColor;  // lit
out vec2 vShadow; // across from the shadow's centre, in its radius at this drop
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
    vColor = iColor * aColor;
    vUv = vec4(aUv, 0.0, 0.0);
    // The shadow's reach down is per vertex (exact on a flat top); the fragment stage only
    // rounds it off, since a software renderer pays for every term there on every pixel.
    vec3 offset = world.xyz - uShadowCenter;
    float drop = -offset.y;
    vShadow = offset.xz / max(uShadow.x * (1.0 + 0.5 * drop / uShadow.y), 1e-3);
    float fade = uShadow.z * clamp(drop * 20.0, 0.0, 1.0) * (1.0 - clamp(drop / uShadow.y, 0.0, 1.0));
    if (uLit) {
        vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
        vec3 v = normalize(uCameraPosition - world.xyz);
        vec3 l = -uLightDirection;
        float diffuse = max(dot(n, l), 0.0);
        float edge = 1.0 - max(dot(n, v), 0.0);
        vec3 ambient = uAmbient * (1.0 - uShading.x * 0.5 * (1.0 - n.y));
        vColor.rgb *= ambient + uLightColor * diffuse + uShading.w * edge * edge * edge;
        vUv.z = uShading.y * pow(max(dot(n, normalize(l + v)), 0.0), uShading.z) * min(diffuse * 4.0, 1.0);
        vUv.w = fade * clamp(n.y * 2.0, 0.0, 1.0);
    }
    gl_Position = uViewProjection * world;
}
)";

// The blob shadow is rounded off per pixel: round and soft on a face of a few vertices (from
// the squared distance, so no square root). uAlphaTexture: a one-channel picture is white
// with its coverage as alpha.
const char* kMeshFragment = R"(#version 300 es
precision mediump float;
in vec4 vUv;
in vec4 vColor;
in vec2 vShadow;
uniform sampler2D uTexture;
uniform bool uAlphaTexture;
uniform highp vec3 uLightColor; // shared with the vertex stage, so of its precision
out vec4 fragColor;
void main() {
    vec4 texel = texture(uTexture, vUv.xy);
    if (uAlphaTexture) texel = vec4(1.0, 1.0, 1.0, texel.r);
    vec4 color = vColor * texel;
    color.rgb += uLightColor * vUv.z;
    color.rgb *= 1.0 - vUv.w * (1.0 - smoothstep(0.09, 1.0, dot(vShadow, vShadow)));
    fragColor = color;
}
)";

const char* kSpriteVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// One program per look instead of branches on uniforms: a software renderer runs both sides
// of such a branch on every pixel, and the interface covers the screen.
enum SpriteLook { kPictureSprite, kCoverageSprite, kRoundSprite, kSpriteLooks };

// Each look's line before the shared body: a picture; a one-channel coverage picture, white with
// its coverage as alpha (text); an untextured billboard as a soft dot.
const char* const kSpriteLookDefines[kSpriteLooks] = {
    "#version 300 es\n", "#version 300 es\n#define COVERAGE\n", "#version 300 es\n#define ROUND\n"};
const char* kSpriteFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
#ifdef ROUND
    float d = length(vUv - vec2(0.5)) * 2.0;
    fragColor = vec4(vColor.rgb, vColor.a * clamp((1.0 - d) * 4.0, 0.0, 1.0));
#else
    vec4 texel = texture(uTexture, vUv);
#ifdef COVERAGE
    texel = vec4(1.0, 1.0, 1.0, texel.r);
#endif
    fragColor = vColor * texel;
#endif
}
)";

struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

// What one drawn renderer hands the vertex shader.
struct Instance {
    Mat4 model;
    Vec4 normal[3]; // columns of the normal matrix (w unused)
    Color color;
};
constexpr GLuint kFirstInstanceAttribute = 4;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    uint64_t version = 0;
    uint64_t lastUsedFrame = 0;
};

// `source` follows `header` (the version line and any defines); a null header: all in source.
GLuint Compile(GLenum stage, const char* source, const char* header = nullptr) {
    const GLuint shader = glCreateShader(stage);
    const char* parts[2] = {header, source};
    if (header)
        glShaderSource(shader, 2, parts, nullptr);
    else
        glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::Error(std::string("GL shader failed to compile: ") + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const char* vertex, const char* fragment, const char* fragmentHeader = nullptr) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex),
                 fs = Compile(GL_FRAGMENT_SHADER, fragment, fragmentHeader);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        Log::Error(std::string("GL program failed to link: ") + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

class GlBackend final : public RenderBackend {
public:
    bool Init();
    ~GlBackend() override;
    const char* name() const override { return "gl"; }
    bool drawsPictures() const override { return true; }
    void Submit(const DrawList& list) override;
    bool ReadPixels(const DrawList& list, Picture& out) override;

private:
    struct MeshProgram {
        GLuint id = 0;
        GLint viewProjection = -1, lit = -1, lightDirection = -1, lightColor = -1, ambient = -1, texture = -1,
              alphaTexture = -1;
        GLint cameraPosition = -1, shading = -1, shadowCenter = -1, shadow = -1;
    };
    struct SpriteProgram {
        GLuint id = 0;
        GLint matrix = -1, texture = -1;
        bool tried = false; // a failed link is logged once, not retried every frame
    };

    const GpuMesh& Upload(const Mesh& mesh);
    GLuint TextureOf(const Texture* texture);
    bool MeshProgramReady();
    bool SpriteProgramReady(SpriteLook look);
    void DrawMeshes(const FrameView& view, const std::vector<DrawItem>& items, bool opaque);
    void PointInstances(size_t first);
    void DrawSprites(const Mat4& matrix, const Texture* texture, bool round, size_t first, size_t count);
    void StreamSprites();
    void DrawBackground(const FrameView& view);
    void DrawBillboards(const FrameView& view, const std::vector<Billboard>& billboards);
    void DrawUi(const FrameView& view, const UiBatch& batch);
    void CollectUnusedMeshes();

    MeshProgram mesh_;
    bool meshProgramTried_ = false; // a failed link is logged once, not retried every frame
    SpriteProgram sprite_[kSpriteLooks];
    GLuint white_ = 0;
    GLuint spriteVao_ = 0, spriteVbo_ = 0;
    size_t spriteCapacity_ = 0;
    std::vector<SpriteVertex> sprites_;
    std::vector<float> staging_;
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    std::vector<Instance> instances_;
    std::vector<uint32_t> order_;   // of the items, as drawn
    std::vector<uint8_t> mirrored_; // per item: its transform turns the winding round
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    uint64_t frame_ = 0;
    bool rasterisesOnWorkers_ = false; // a software renderer: each mesh batch is handed on at once
};

// Mesa's software renderers set up triangles on the calling thread and rasterise on worker
// threads only once the commands are flushed.
bool RasterisesOnWorkers() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
}

bool GlBackend::Init() {
    // Programs are linked when first drawn with: the first screen is flat and draws no round
    // dots, so the first frame need not wait for the mesh or dot programs. Every screen draws
    // pictures, and a driver that cannot link that program cannot show the game.
    if (!SpriteProgramReady(kPictureSprite)) return false;
    rasterisesOnWorkers_ = RasterisesOnWorkers();

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    const auto stride = GLsizei(sizeof(SpriteVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glBindVertexArray(0);
    sprites_.reserve(4096);
    glGenBuffers(1, &instanceVbo_);
    instances_.reserve(1024);
    order_.reserve(1024);
    mirrored_.reserve(1024);
    return true;
}

GlBackend::~GlBackend() {
    for (auto& [serial, gpu] : meshes_) {
        glDeleteVertexArrays(1, &gpu.vao);
        glDeleteBuffers(1, &gpu.vbo);
        glDeleteBuffers(1, &gpu.ibo);
    }
    if (spriteVao_) glDeleteVertexArrays(1, &spriteVao_);
    if (spriteVbo_) glDeleteBuffers(1, &spriteVbo_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (white_) glDeleteTextures(1, &white_);
    if (mesh_.id) glDeleteProgram(mesh_.id);
    for (const SpriteProgram& program : sprite_)
        if (program.id) glDeleteProgram(program.id);
}

const GpuMesh& GlBackend::Upload(const Mesh& mesh) {
    GpuMesh& gpu = meshes_[mesh.serial()];
    gpu.lastUsedFrame = frame_;
    if (gpu.version == mesh.version()) return gpu;
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
    }
    // Interleaved: position, normal, uv, colour (12 floats).
    const auto& positions = mesh.positions();
    staging_.clear();
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vec3 n = i < mesh.normals().size() ? mesh.normals()[i] : Vec3(0, 1, 0);
        const Vec2 uv = i < mesh.uv().size() ? mesh.uv()[i] : Vec2(0);
        const Color c = i < mesh.colors().size() ? mesh.colors()[i] : Color::White();
        staging_.insert(staging_.end(), {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z, uv.x,
                                         uv.y, c.r, c.g, c.b, c.a});
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(staging_.size() * sizeof(float)), staging_.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices().size() * sizeof(uint32_t)),
                 mesh.indices().data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    const int sizes[4] = {3, 3, 2, 4};
    size_t offset = 0;
    for (GLuint attribute = 0; attribute < 4; ++attribute) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, sizes[attribute], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset * sizeof(float)));
        offset += size_t(sizes[attribute]);
    }
    for (GLuint attribute = kFirstInstanceAttribute; attribute < kFirstInstanceAttribute + 8; ++attribute) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribDivisor(attribute, 1);
    }
    glBindVertexArray(0);
    gpu.indexCount = GLsizei(mesh.indices().size());
    gpu.version = mesh.version();
    return gpu;
}

GLuint GlBackend::TextureOf(const Texture* texture) {
    if (!texture || texture->width() == 0 || texture->height() == 0) return white_;
    if (texture->gpuHandle && texture->gpuVersion == texture->version()) return texture->gpuHandle;
    const std::vector<uint8_t>& pixels = texture->pixels(); // a deferred picture is painted here
    if (!texture->gpuHandle) glGenTextures(1, &texture->gpuHandle);
    glBindTexture(GL_TEXTURE_2D, texture->gpuHandle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (texture->format() == TextureFormat::Alpha8)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, texture->width(), texture->height(), 0, GL_RED,
                     GL_UNSIGNED_BYTE, pixels.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->width(), texture->height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture->gpuVersion = texture->version();
    return texture->gpuHandle;
}

bool IsAlpha(const Texture* texture) {
    return texture && texture->format() == TextureFormat::Alpha8;
}

void GlBackend::Submit(const DrawList& list) {
    ++frame_;
    const FrameView& view = list.view;
    glViewport(0, 0, GLsizei(view.screenSize.x), GLsizei(view.screenSize.y));
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, view.clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);

    if (view.hasCamera) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        DrawMeshes(view, list.opaque, true);
        DrawBackground(view);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        DrawMeshes(view, list.transparent, false); // far to near, as the list has them
        DrawBillboards(view, list.billboards);
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (list.ui) DrawUi(view, *list.ui);
    glBindVertexArray(0);
    if (frame_ % 300 == 0) CollectUnusedMeshes();
}

bool GlBackend::MeshProgramReady() {
    if (meshProgramTried_) return mesh_.id != 0;
    meshProgramTried_ = true;
    mesh_.id = Link(kMeshVertex, kMeshFragment);
    if (!mesh_.id) {
        Log::Error("GL: no mesh program, so meshes are not drawn");
        return false;
    }
    const auto uniform = [this](const char* name) { return glGetUniformLocation(mesh_.id, name); };
    mesh_.viewProjection = uniform("uViewProjection");
    mesh_.lit = uniform("uLit");
    mesh_.lightDirection = uniform("uLightDirection");
    mesh_.lightColor = uniform("uLightColor");
    mesh_.ambient = uniform("uAmbient");
    mesh_.texture = uniform("uTexture");
    mesh_.alphaTexture = uniform("uAlphaTexture");
    mesh_.cameraPosition = uniform("uCameraPosition");
    mesh_.shading = uniform("uShading");
    mesh_.shadowCenter = uniform("uShadowCenter");
    mesh_.shadow = uniform("uShadow");
    return true;
}

// A transform with a negative determinant mirrors the mesh, which turns its winding round on
// screen.
bool Mirrors(const Mat4& model) {
    return glm::dot(Vec3(model[0]), glm::cross(Vec3(model[1]), Vec3(model[2]))) < 0.0f;
}

void GlBackend::DrawMeshes(const FrameView& view, const std::vector<DrawItem>& items, bool opaque) {
    if (items.empty() || !MeshProgramReady()) return;
    order_.resize(items.size());
    mirrored_.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        order_[i] = uint32_t(i);
        mirrored_[i] = Mirrors(items[i].model);
    }
    const auto sameBatch = [&](uint32_t a, uint32_t b) {
        const DrawItem &x = items[a], &y = items[b];
        return x.mesh == y.mesh && x.texture == y.texture && x.lit == y.lit && mirrored_[a] == mirrored_[b];
    };
    if (opaque)
        // Renderers sharing a mesh, a texture, lighting and handedness go together; near to far
        // within a batch, so that the depth test throws away what is hidden before it is shaded.
        std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
            const DrawItem &x = items[a], &y = items[b];
            if (x.mesh != y.mesh) return x.mesh->serial() < y.mesh->serial();
            if (x.texture != y.texture) return std::less<const Texture*>()(x.texture, y.texture);
            if (x.lit != y.lit) return x.lit < y.lit;
            if (mirrored_[a] != mirrored_[b]) return mirrored_[a] < mirrored_[b];
            return x.depth < y.depth;
        });
    instances_.resize(items.size());
    for (size_t i = 0; i < order_.size(); ++i) {
        const DrawItem& item = items[order_[i]];
        Instance& instance = instances_[i];
        instance.model = item.model;
        // The cofactors of the linear part: the inverse transpose up to a positive factor,
        // which the shader's normalize takes away.
        const Vec3 a(item.model[0]), b(item.model[1]), c(item.model[2]);
        const float sign = glm::dot(a, glm::cross(b, c)) < 0.0f ? -1.0f : 1.0f;
        instance.normal[0] = Vec4(glm::cross(b, c) * sign, 0.0f);
        instance.normal[1] = Vec4(glm::cross(c, a) * sign, 0.0f);
        instance.normal[2] = Vec4(glm::cross(a, b) * sign, 0.0f);
        instance.color = item.color;
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t bytes = instances_.size() * sizeof(Instance);
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());

    glUseProgram(mesh_.id);
    glUniform1i(mesh_.texture, 0);
    glUniformMatrix4fv(mesh_.viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
    glUniform3f(mesh_.lightDirection, view.lightDirection.x, view.lightDirection.y, view.lightDirection.z);
    glUniform3f(mesh_.lightColor, view.lightColor.r, view.lightColor.g, view.lightColor.b);
    glUniform3f(mesh_.ambient, view.ambient.r, view.ambient.g, view.ambient.b);
    glUniform3f(mesh_.cameraPosition, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
    const Shading& shading = view.shading;
    glUniform4f(mesh_.shading, shading.ambientFall, shading.highlight, std::max(shading.shininess, 1.0f),
                shading.rim);
    glUniform3f(mesh_.shadowCenter, view.shadowCenter.x, view.shadowCenter.y, view.shadowCenter.z);
    glUniform3f(mesh_.shadow, view.shadowRadius, std::max(view.shadowReach, 1e-3f),
                view.hasShadow ? view.shadowStrength : 0.0f);
    // Opaque meshes are closed and wound anticlockwise seen from outside, so the faces turned
    // away are hidden behind the near ones: culling them saves a software renderer half its
    // triangles. Transparent ones (flat cards, seen from either side) keep both.
    // GL's own projection turns a right-handed eye space into left-handed clip space, so its
    // determinant is negative; a positive one (this engine's left-handed world) means the
    // camera mirrors every winding once more.
    const bool viewMirrors = glm::determinant(view.viewProjection) > 0.0f;
    if (opaque) glEnable(GL_CULL_FACE);
    for (size_t first = 0; first < order_.size();) {
        const DrawItem& item = items[order_[first]];
        size_t end = first + 1;
        while (end < order_.size() && sameBatch(order_[end], order_[first])) ++end;
        if (opaque) glFrontFace(bool(mirrored_[order_[first]]) != viewMirrors ? GL_CW : GL_CCW);
        const GpuMesh& gpu = Upload(*item.mesh);
        glUniform1i(mesh_.lit, item.lit && view.hasLight ? 1 : 0);
        glUniform1i(mesh_.alphaTexture, IsAlpha(item.texture) ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, TextureOf(item.texture));
        glBindVertexArray(gpu.vao);
        PointInstances(first);
        glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(end - first));
        // The workers rasterise this batch while this thread transforms the next one's vertices,
        // instead of the whole frame waiting for the swap; what is drawn is the same.
        if (rasterisesOnWorkers_) glFlush();
        first = end;
    }
    if (opaque) {
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    }
}

// Points the bound mesh's instance attributes at the batch starting at instance `first` (ES 3.0
// has no base instance for the draw call itself).
void GlBackend::PointInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const auto stride = GLsizei(sizeof(Instance));
    const size_t base = first * sizeof(Instance);
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(
            kFirstInstanceAttribute + column, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(base + offsetof(Instance, model) + column * sizeof(Vec4)));
    for (GLuint column = 0; column < 3; ++column)
        glVertexAttribPointer(
            kFirstInstanceAttribute + 4 + column, 3, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(base + offsetof(Instance, normal) + column * sizeof(Vec4)));
    glVertexAttribPointer(kFirstInstanceAttribute + 7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
}

void GlBackend::StreamSprites() {
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    const size_t bytes = sprites_.size() * sizeof(SpriteVertex);
    if (bytes > spriteCapacity_) {
        spriteCapacity_ = std::max(bytes, spriteCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteCapacity_), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), sprites_.data());
}

void GlBackend::DrawSprites(const Mat4& matrix, const Texture* texture, bool round, size_t first,
                            size_t count) {
    const SpriteLook look = round ? kRoundSprite : IsAlpha(texture) ? kCoverageSprite : kPictureSprite;
    if (!SpriteProgramReady(look)) return;
    const SpriteProgram& program = sprite_[look];
    glUseProgram(program.id);
    glUniformMatrix4fv(program.matrix, 1, GL_FALSE, &matrix[0][0]);
    glUniform1i(program.texture, 0);
    glBindTexture(GL_TEXTURE_2D, TextureOf(texture));
    glBindVertexArray(spriteVao_);
    glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(count));
}

bool GlBackend::SpriteProgramReady(SpriteLook look) {
    SpriteProgram& program = sprite_[look];
    if (program.tried) return program.id != 0;
    program.tried = true;
    program.id = Link(kSpriteVertex, kSpriteFragment, kSpriteLookDefines[look]);
    if (!program.id) {
        Log::Error("GL: a sprite program did not link, so what it draws is left out");
        return false;
    }
    program.matrix = glGetUniformLocation(program.id, "uMatrix");
    program.texture = glGetUniformLocation(program.id, "uTexture");
    return true;
}

void GlBackend::DrawBackground(const FrameView& view) {
    if (!view.background) return;
    sprites_.clear();
    const Color white = Color::White();
    const SpriteVertex corners[4] = {{{-1, -1, 1}, {0, 0}, white},
                                     {{1, -1, 1}, {1, 0}, white},
                                     {{1, 1, 1}, {1, 1}, white},
                                     {{-1, 1, 1}, {0, 1}, white}};
    for (int k : {0, 1, 2, 0, 2, 3}) sprites_.push_back(corners[k]);
    StreamSprites();
    // Drawn after the opaque meshes on the far plane, so only the pixels they left uncovered
    // (where the depth is still the cleared 1) are shaded; what it shows is the same.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // An opaque picture covers the clear colour whole: no blending to pay for on every pixel.
    if (view.background->opaque()) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    DrawSprites(Mat4(1.0f), view.background, false, 0, 6);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void GlBackend::DrawBillboards(const FrameView& view, const std::vector<Billboard>& billboards) {
    if (billboards.empty()) return;
    sprites_.clear();
    for (const Billboard& b : billboards) {
        const Vec3 right = b.Right(view) * (b.size * 0.5f), up = b.Up(view) * (b.size * 0.5f);
        const SpriteVertex corners[4] = {{b.position - right - up, {0, 0}, b.color},
                                         {b.position + right - up, {1, 0}, b.color},
                                         {b.position + right + up, {1, 1}, b.color},
                                         {b.position - right + up, {0, 1}, b.color}};
        for (int k : {0, 1, 2, 0, 2, 3}) sprites_.push_back(corners[k]);
    }
    StreamSprites();
    // Consecutive billboards with one texture and one blend go in one call.
    size_t start = 0;
    for (size_t i = 1; i <= billboards.size(); ++i)
        if (i == billboards.size() || billboards[i].texture != billboards[start].texture ||
            billboards[i].additive != billboards[start].additive) {
            glBlendFunc(GL_SRC_ALPHA, billboards[start].additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            DrawSprites(view.viewProjection, billboards[start].texture, billboards[start].texture == nullptr,
                        start * 6, (i - start) * 6);
            start = i;
        }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlBackend::DrawUi(const FrameView& view, const UiBatch& batch) {
    if (batch.commands.empty()) return;
    sprites_.clear();
    for (const UiDrawCommand& command : batch.commands)
        for (uint32_t i = command.firstIndex; i < command.firstIndex + command.indexCount; ++i) {
            const UiVertex& v = batch.vertices.at(batch.indices.at(i));
            sprites_.push_back({Vec3(v.position, 0.0f), v.uv, v.color});
        }
    StreamSprites();
    // Canvas pixels (origin bottom-left) to clip space.
    Mat4 pixels(1.0f);
    pixels[0][0] = 2.0f / std::max(1.0f, view.screenSize.x);
    pixels[1][1] = 2.0f / std::max(1.0f, view.screenSize.y);
    pixels[3][0] = -1.0f;
    pixels[3][1] = -1.0f;
    size_t first = 0;
    for (const UiDrawCommand& command : batch.commands) {
        DrawSprites(pixels, command.texture, false, first, command.indexCount);
        first += command.indexCount;
    }
}

void GlBackend::CollectUnusedMeshes() {
    // Meshes not drawn for a while are most likely gone; drop their GPU copies.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastUsedFrame > 600) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

bool GlBackend::ReadPixels(const DrawList& list, Picture& out) {
    out.width = int(list.view.screenSize.x);
    out.height = int(list.view.screenSize.y);
    if (out.width <= 0 || out.height <= 0) return false;
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // The screen is opaque, whatever alpha the framebuffer kept.
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return glGetError() == GL_NO_ERROR;
}

} // namespace

std::unique_ptr<RenderBackend> MakeGlBackend() {
    if (!LoadGl()) {
        Log::Error("GL: the OpenGL ES library (libGLESv2.so.2) could not be loaded");
        return nullptr;
    }
    auto backend = std::make_unique<GlBackend>();
    if (!backend->Init()) return nullptr;
    return backend;
}

} // namespace rf
