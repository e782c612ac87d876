// A real frame through the GLES 3.0 backend in a GLFW window. Needs a display: under CI it runs
// through xvfb-run (Mesa's software renderer); without one it skips.
#include "platform/render/BlobShadow.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderModule.hpp"
#include "platform/render/Screen.hpp"
#include "platform/render/Window.hpp"
#include "support/EngineHarness.hpp"

#include <GLFW/glfw3.h>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A fixed-size window for one test; null where there is no display.
std::unique_ptr<rf::Window> OpenWindow(rftest::EngineHarness& harness, int width, int height) {
    // The size is fixed because the tests read pixels at places worked out for the width and
    // height they ask for.
    rf::WindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.resizable = false;
    return rf::Window::Open(desc, harness.engine);
}

// A read picture's red, green and blue at (x, y), origin bottom-left.
std::array<int, 3> Rgb(const rf::Picture& picture, int x, int y) {
    // Rows are stored bottom first with four bytes to a pixel, so in a picture 120 wide the pixel
    // (5, 5) starts at byte (5 * 120 + 5) * 4 = 2420. Alpha is dropped. Nothing checks the range:
    // x and y must lie inside the picture.
    const uint8_t* p = &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

// A yellow square of 20 by 20 pixels in the corner at the origin. Its indices start from 0, so it
// must be the first layer to write into the batch; a layer before it would shift its vertices away
// from them.
struct Quad : rf::UiLayer {
    void BuildUi(rf::UiBatch& batch, rf::Vec2) override {
        const rf::Color c{1, 1, 0, 1};
        batch.vertices.push_back({{0, 0}, {0, 0}, c});
        batch.vertices.push_back({{20, 0}, {1, 0}, c});
        batch.vertices.push_back({{20, 20}, {1, 1}, c});
        batch.vertices.push_back({{0, 20}, {0, 1}, c});
        // Two triangles share the diagonal from corner 0 to corner 2, and the command below draws
        // all six indices from index 0 without a texture.
        batch.indices.insert(batch.indices.end(), {0, 1, 2, 0, 2, 3});
        batch.commands.push_back({nullptr, 0, 6});
    }
};

TEST(GlFrame, ScreenshotHasTheSceneColours) {
    // The harness is declared first, so it is destroyed last: the window and the render module
    // both work with its engine and must go before it.
    rftest::EngineHarness harness;
    auto window = OpenWindow(harness, 120, 200);
    if (!window) GTEST_SKIP() << "no display for a GLES 3.0 window";
    auto backend = rf::MakeGlBackend();
    ASSERT_NE(backend, nullptr);
    rf::RenderModule render(std::move(backend));
    harness.engine.AddModule(&render);
    // Opening the window must already have given the screen its size, before any frame has run.
    ASSERT_EQ(rf::Screen::width(), window->framebufferWidth());

    rf::GameObject& cameraObject = harness.scene().CreateObject("Camera");
    cameraObject.transform().SetPosition({0, 0, -5});
    cameraObject.AddComponent<rf::Camera>().backgroundColor = rf::Color{0, 0, 1, 1};
    rf::GameObject& cube = harness.scene().CreateObject("Cube");
    cube.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
    auto material = rf::Material::Create("Red", rf::Color{1, 0, 0, 1});
    // Unlit, so the cube's pixels are the material's red itself and can be compared exactly, with
    // no light in the scene.
    material->lit = false;
    cube.AddComponent<rf::MeshRenderer>().SetSharedMaterial(material);
    Quad ui;
    render.AddUiLayer(&ui);

    harness.Step();
    rf::Picture picture;
    // Read before the buffers are swapped, since what the back buffer holds after a swap is
    // undefined.
    ASSERT_TRUE(render.backend().ReadPixels(render.drawList(), picture));
    window->SwapBuffers();
    const int w = picture.width, h = picture.height;
    const auto at = [&](int x, int y) { return Rgb(picture, x, y); };
    EXPECT_EQ(at(w / 2, h / 2), (std::array<int, 3>{255, 0, 0})); // the cube
    // Five rows below the top edge on the centre column, well above the cube and far from the UI
    // square.
    EXPECT_EQ(at(w / 2, h - 5), (std::array<int, 3>{0, 0, 255})); // clear colour
    EXPECT_EQ(at(5, 5), (std::array<int, 3>{255, 255, 0}));       // UI quad at the bottom-left
    // The layer is a local that the module knows by address, so it is taken out before it goes out
    // of scope; the module then leaves the engine before it is destroyed itself.
    render.RemoveUiLayer(&ui);
    harness.engine.RemoveModule(&render);
}

// The background picture shows wherever no opaque mesh covers it, blended over the clear colour
// when it is see-through, and transparent meshes blend over it; opaque meshes hide it.
TEST(GlFrame, BackgroundPictureShowsAroundOpaqueMeshesAndUnderTransparentOnes) {
    // Expected colours by hand, for alpha 128: green covers 128/255 of the blue, giving (0, 128,
    // 127); half white over that gives about (128, 191, 191). With alpha 255 no blue is left, and
    // the card makes (128, 255, 128).
    struct Case {
        uint8_t alpha;
        std::array<int, 3> background, underCard;
    };
    // Green picture over a blue clear colour; a white card of half alpha over that.
    const Case cases[] = {{255, {0, 255, 0}, {128, 255, 128}}, {128, {0, 128, 127}, {128, 191, 191}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        // Every case gets an engine, window and backend of its own, so no texture or setting
        // carries over from the one before.
        rftest::EngineHarness harness;
        auto window = OpenWindow(harness, 120, 200);
        if (!window) GTEST_SKIP() << "no display for a GLES 3.0 window";
        rf::RenderModule render(rf::MakeGlBackend());
        harness.engine.AddModule(&render);
        std::vector<uint8_t> green;
        // Four equal texels make a 2 by 2 picture of one colour, so neither filtering nor the way
        // it is fitted to the window can change the result.
        for (int i = 0; i < 4; ++i) green.insert(green.end(), {0, 255, 0, c.alpha});
        rf::RenderSettings::Of(harness.engine).background = rf::Texture::FromRgba8(2, 2, green);

        rf::GameObject& cameraObject = harness.scene().CreateObject("Camera");
        cameraObject.transform().SetPosition({0, 0, -5});
        cameraObject.AddComponent<rf::Camera>().backgroundColor = rf::Color{0, 0, 1, 1};
        rf::GameObject& cube = harness.scene().CreateObject("Cube");
        cube.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
        auto red = rf::Material::Create("Red", rf::Color{1, 0, 0, 1});
        red->lit = false;
        cube.AddComponent<rf::MeshRenderer>().SetSharedMaterial(red);
        rf::GameObject& card = harness.scene().CreateObject("Card");
        // Well above the cube, which reaches up to 0.5, so that behind the card's centre there is
        // just the background picture.
        card.transform().SetPosition({0, 1.6f, 0});
        card.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Quad());
        auto glass = rf::Material::Create("Glass", rf::Color{1, 1, 1, 0.5f});
        glass->lit = false;
        // The half alpha in the colour is not enough by itself: the queue is what puts the card
        // among the transparent meshes, drawn after the background.
        glass->renderQueue = rf::RenderQueue::Transparent;
        card.AddComponent<rf::MeshRenderer>().SetSharedMaterial(glass);

        harness.Step();
        rf::Picture picture;
        ASSERT_TRUE(render.backend().ReadPixels(render.drawList(), picture));
        window->SwapBuffers();
        const rf::Camera& camera = *rf::Camera::main();
        // Pixels are found by projecting world points through the camera, so the checks hold
        // whatever its field of view is.
        const auto at = [&](rf::Vec3 world) {
            const rf::Vec3 screen = camera.WorldToScreenPoint(world);
            return Rgb(picture, int(screen.x), int(screen.y));
        };
        // Blended values may round either way on different drivers, so two steps of 255 are
        // allowed in each channel.
        const auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
            for (int i = 0; i < 3; ++i)
                if (std::abs(got[i] - want[i]) > 2) return false;
            return true;
        };
        EXPECT_EQ(at({0, 0, 0}), (std::array<int, 3>{255, 0, 0})); // the cube hides the picture
        // The bottom-left corner, where neither the cube nor the card reaches.
        EXPECT_TRUE(near(Rgb(picture, 3, 3), c.background));
        EXPECT_TRUE(near(at({0, 1.6f, 0}), c.underCard));
        // Done at the end of each pass, while the module, the window and the engine of this case
        // are all still alive.
        harness.engine.RemoveModule(&render);
    }
}

// Renderers sharing a mesh go in one instanced call: each keeps its own colour and place. A
// one-channel picture draws white with its coverage as alpha, tinted by the vertex colour.
TEST(GlFrame, SharedMeshCopiesKeepTheirColoursAndCoveragePicturesDrawWhite) {
    rftest::EngineHarness harness;
    auto window = OpenWindow(harness, 160, 120);
    if (!window) GTEST_SKIP() << "no display for a GLES 3.0 window";
    rf::RenderModule render(rf::MakeGlBackend());
    harness.engine.AddModule(&render);

    rf::GameObject& cameraObject = harness.scene().CreateObject("Camera");
    cameraObject.transform().SetPosition({0, 0, -6});
    cameraObject.AddComponent<rf::Camera>().backgroundColor = rf::Color{0.5f, 0.5f, 0.5f, 1};
    const auto mesh = rf::Mesh::Cube();
    // One mesh and one material for all three cubes, which is what lets them be drawn together;
    // white here, so a cube that lost its own colour would show up white.
    const auto shared = rf::Material::Create("Shared", rf::Color{1, 1, 1, 1});
    shared->lit = false;
    const rf::Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        rf::GameObject& cube = harness.scene().CreateObject("Cube");
        // The cubes stand at x = -1.5, 0 and 1.5, leaving gaps of 0.5 between neighbours one unit
        // wide.
        cube.transform().SetPosition({float(i - 1) * 1.5f, 0, 0});
        cube.AddComponent<rf::MeshFilter>().SetMesh(mesh);
        auto& renderer = cube.AddComponent<rf::MeshRenderer>();
        renderer.SetSharedMaterial(shared);
        // Asking for material() gives this renderer its own copy, so the colour stays off the
        // shared one. It comes after SetSharedMaterial, which would drop such a copy.
        renderer.material().SetColor(colours[i]);
    }
    // A quad from (0, 100) to (40, 120), touching the top edge of the 120 pixel high window and
    // clear of the cubes in the middle.
    struct CoverageQuad : rf::UiLayer {
        // Left texel fully covered, right one not at all. The batch is given a bare pointer to the
        // texture, so the layer holds the owning reference for as long as it is registered.
        std::shared_ptr<rf::Texture> coverage = rf::Texture::FromAlpha8(2, 1, {255, 0});
        void BuildUi(rf::UiBatch& batch, rf::Vec2) override {
            const rf::Color c{1, 1, 0, 1};
            batch.vertices.push_back({{0, 100}, {0, 0}, c});
            batch.vertices.push_back({{40, 100}, {1, 0}, c});
            batch.vertices.push_back({{40, 120}, {1, 1}, c});
            batch.vertices.push_back({{0, 120}, {0, 1}, c});
            batch.indices.insert(batch.indices.end(), {0, 1, 2, 0, 2, 3});
            batch.commands.push_back({coverage.get(), 0, 6});
        }
    } ui;
    render.AddUiLayer(&ui);

    harness.Step();
    rf::Picture picture;
    ASSERT_TRUE(render.backend().ReadPixels(render.drawList(), picture));
    window->SwapBuffers();
    const auto at = [&](int x, int y) { return Rgb(picture, x, y); };
    const rf::Camera& camera = *rf::Camera::main();
    for (int i = 0; i < 3; ++i) {
        // The same place as in the loop that made the cubes, projected to the pixel at the cube's
        // centre.
        const rf::Vec3 screen = camera.WorldToScreenPoint({float(i - 1) * 1.5f, 0, 0});
        const std::array<int, 3> expected{int(colours[i].r * 255), int(colours[i].g * 255),
                                          int(colours[i].b * 255)};
        EXPECT_EQ(at(int(screen.x), int(screen.y)), expected) << "cube " << i;
    }
    EXPECT_EQ(at(5, 110), (std::array<int, 3>{255, 255, 0})); // covered: white times yellow
    // On the 40 pixel quad the texel centres fall at x = 10 and x = 30. Columns 5 and 35 lie
    // outside them, so neither reading is a mix of the two texels.
    const auto grey = at(35, 110);                            // no coverage: the clear colour shows through
    // The clear colour is 0.5, or 127.5 of 255, which may round to 127 or 128.
    for (int channel : grey) EXPECT_NEAR(channel, 128, 2);
    render.RemoveUiLayer(&ui);
    harness.engine.RemoveModule(&render);
}

// The shaders light as the software picture does: ambient fall, highlight, rim and the blob
// shadow give the same pixels in both backends, so headless screenshots show the game's look.
TEST(GlFrame, LightingAndBlobShadowMatchTheSoftwarePicture) {
    rftest::EngineHarness harness;
    auto window = OpenWindow(harness, 160, 160);
    if (!window) GTEST_SKIP() << "no display for a GLES 3.0 window";
    auto backend = rf::MakeGlBackend();
    ASSERT_NE(backend, nullptr) << "the shaders did not build";
    rf::RenderModule render(std::move(backend));
    harness.engine.AddModule(&render);
    // Every term is switched on with a strength that shows, so that a term present in one backend
    // and absent in the other would move the compared pixels.
    rf::RenderSettings::SetShading(
        rf::Shading{.ambientFall = 0.5f, .highlight = 0.3f, .shininess = 16, .rim = 0.5f});

    rf::GameObject& cameraObject = harness.scene().CreateObject("Camera");
    // Five up and five back, tilted down by 45 degrees: the camera looks straight at the origin,
    // and tops and fronts are both in sight.
    cameraObject.transform().SetPosition({0, 5, -5});
    cameraObject.transform().SetEulerAngles({45, 0, 0});
    cameraObject.AddComponent<rf::Camera>().backgroundColor = rf::Color{0, 0, 0, 1};
    rf::GameObject& light = harness.scene().CreateObject("Light");
    light.transform().SetEulerAngles({60, -30, 0});
    light.AddComponent<rf::Light>();
    // Builds one object with a material named after it and left lit, and returns the renderer so
    // that the shadow can be tied to the ball's.
    const auto place = [&](const char* name, rf::Vec3 position, rf::Vec3 scale,
                           std::shared_ptr<rf::Mesh> mesh, rf::Color colour) -> rf::MeshRenderer& {
        rf::GameObject& object = harness.scene().CreateObject(name);
        object.transform().SetPosition(position);
        object.transform().SetLocalScale(scale);
        object.AddComponent<rf::MeshFilter>().SetMesh(std::move(mesh));
        auto& renderer = object.AddComponent<rf::MeshRenderer>();
        renderer.SetSharedMaterial(rf::Material::Create(name, colour));
        return renderer;
    };
    // Centred at -0.05 with a thickness of 0.1, so the floor's upper face lies at y = 0, where the
    // floor points below are taken.
    place("Floor", {0, -0.05f, 0}, {10, 0.1f, 10}, rf::Mesh::Cube(), {0.6f, 0.5f, 0.4f, 1});
    place("Box", {1.5f, 0.5f, 0.5f}, {1, 1, 1}, rf::Mesh::Cube(), {0.2f, 0.4f, 0.8f, 1});
    // Mirrored: its winding turns round on screen, and the far side is still the one culled.
    place("Mirrored", {-1.8f, 0.4f, 1.8f}, {-0.8f, 0.8f, 0.8f}, rf::Mesh::Cube(), {0.3f, 0.8f, 0.3f, 1});
    auto& ball = place("Ball", {-1, 0.6f, 0}, {1, 1, 1}, rf::Mesh::Sphere(0.3f, 32), {0.9f, 0.2f, 0.3f, 1});
    // The shadow component sits on the ball's own object and follows the ball's renderer.
    auto& shadow = ball.gameObject().AddComponent<rf::BlobShadow>();
    shadow.radius = 0.6f;
    shadow.follows = &ball;

    harness.Step();
    rf::Picture gl, software;
    ASSERT_TRUE(render.backend().ReadPixels(render.drawList(), gl));
    window->SwapBuffers();
    // The very same draw list goes to the software painter, so any difference comes from the
    // drawing and not from the scene. Equal sizes are required next, because one byte offset is
    // used for both pictures.
    ASSERT_TRUE(rf::MakeNullBackend()->ReadPixels(render.drawList(), software));
    ASSERT_EQ(gl.width, software.width);
    ASSERT_EQ(gl.height, software.height);
    const rf::Camera& camera = *rf::Camera::main();
    // Inside faces, away from edges where the two rasterisers may pick different triangles.
    const struct {
        const char* what;
        rf::Vec3 world;
    } points[] = {{"floor in the shadow", {-1, 0, 0}},
                  {"floor half in it", {-1.4f, 0, 0.2f}},
                  {"floor in the light", {0.3f, 0, -1}},
                  {"box top", {1.5f, 1, 0.5f}},
                  {"box front", {1.5f, 0.5f, 0}},
                  {"ball", {-1, 0.6f, -0.28f}},
                  {"mirrored box top", {-1.8f, 0.8f, 1.8f}},
                  {"mirrored box front", {-1.8f, 0.4f, 1.4f}}};
    // The points follow from the placements: the box is centred at 0.5 with height 1, so its top
    // is at 1; the mirrored one has its top at 0.4 + 0.4 = 0.8 and its front at 1.8 - 0.4 = 1.4.
    // The half-shadowed floor point is about 0.45 from the spot under the ball, inside the radius
    // of 0.6.
    for (const auto& point : points) {
        const rf::Vec3 screen = camera.WorldToScreenPoint(point.world);
        // The point's pixel as a byte offset. It is read with at(), so a point that projects
        // outside the picture throws instead of reading other memory.
        const size_t at = (size_t(screen.y) * size_t(gl.width) + size_t(screen.x)) * 4;
        for (size_t channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(int(gl.rgba.at(at + channel)), int(software.rgba.at(at + channel)), 6)
                << point.what << " channel " << channel;
    }
    const auto red = [&](rf::Vec3 world) {
        const rf::Vec3 screen = camera.WorldToScreenPoint(world);
        return int(gl.rgba.at((size_t(screen.y) * size_t(gl.width) + size_t(screen.x)) * 4));
    };
    // Agreement alone would also hold if both backends left the shadow out. If the lit floor reads
    // 120, the shadowed floor must read less than 90.
    EXPECT_LT(red(points[0].world), red(points[2].world) * 3 / 4); // the shadow shows on the GPU too
    harness.engine.RemoveModule(&render);
}

// A look's program is linked when something is first drawn with it, frames after the first:
// a solid billboard then still comes out as a round dot, its corners showing the clear colour.
TEST(GlFrame, ARoundDotFirstDrawnLaterIsLinkedThenAndRound) {
    rftest::EngineHarness harness;
    auto window = OpenWindow(harness, 100, 100);
    if (!window) GTEST_SKIP() << "no display for a GLES 3.0 window";
    rf::RenderModule render(rf::MakeGlBackend());
    harness.engine.AddModule(&render);
    rf::GameObject& cameraObject = harness.scene().CreateObject("Camera");
    cameraObject.transform().SetPosition({0, 0, -5});
    cameraObject.AddComponent<rf::Camera>().backgroundColor = rf::Color{0, 0, 1, 1};
    // Runs the backend through a complete frame first, so that the dot's look is met for the first
    // time by a backend already in use.
    harness.Step(); // a frame without dots

    // One red billboard of size 2, placed by its defaults; it is appended, as the list is shared
    // with any other source.
    struct Dot : rf::BillboardSource {
        void CollectBillboards(std::vector<rf::Billboard>& out, const rf::FrameView&) override {
            rf::Billboard dot;
            dot.size = 2.0f;
            dot.color = rf::Color{1, 0, 0, 1};
            out.push_back(dot);
        }
    } dot;
    render.AddBillboardSource(&dot);
    harness.Step();
    rf::Picture picture;
    ASSERT_TRUE(render.backend().ReadPixels(render.drawList(), picture));
    window->SwapBuffers();
    const rf::Camera& camera = *rf::Camera::main();
    // The square reaches 1 from the centre along each axis, so (0.95, 0.95) is still inside it. It
    // is about 1.34 from the centre, outside a circle of radius 1, and so must show the blue
    // behind.
    const rf::Vec3 centre = camera.WorldToScreenPoint({0, 0, 0}),
                   corner = camera.WorldToScreenPoint({0.95f, 0.95f, 0});
    EXPECT_EQ(Rgb(picture, int(centre.x), int(centre.y)), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Rgb(picture, int(corner.x), int(corner.y)), (std::array<int, 3>{0, 0, 255}));
    // The source is a local known to the module by address and must be taken out before it is
    // gone.
    render.RemoveBillboardSource(&dot);
    harness.engine.RemoveModule(&render);
}

TEST(GlFrame, AWindowsSafeAreaIsTheFramebufferLessItsInsetsAtAnySize) {
    rftest::EngineHarness harness;
    rf::WindowDesc desc;
    desc.width = 120;
    desc.height = 200;
    // Four different values, so that swapping two edges would give a different rectangle.
    desc.insets = {.left = 6, .right = 4, .bottom = 10, .top = 22};
    auto window = rf::Window::Open(desc, harness.engine);
    if (!window) GTEST_SKIP() << "no display for a GLES 3.0 window";
    // Reads the framebuffer size anew on each call. The width loses 6 + 4 = 10 and the height 10 +
    // 22 = 32; for 120 by 200 the rectangle starts at (6, 10) and measures 110 by 168.
    const auto expectInsets = [&] {
        const float w = float(window->framebufferWidth()), h = float(window->framebufferHeight());
        EXPECT_EQ(rf::Screen::safeArea(), (rf::ScreenRect{6, 10, w - 10, h - 32}));
    };
    expectInsets();
    // Turned like a phone: the notch keeps its distance from every edge.
    glfwSetWindowSize(window->handle(), 200, 120);
    // The window system applies a new size in its own time, so events are pumped for up to 50
    // waits of 0.02 s, about a second, until the width arrives.
    for (int i = 0; i < 50 && window->framebufferWidth() != 200; ++i) {
        glfwWaitEventsTimeout(0.02);
        window->PollEvents();
    }
    // A tiling window manager may refuse the size; the turned layout then cannot be tested here,
    // which is no failure.
    if (window->framebufferWidth() != 200) GTEST_SKIP() << "the window manager kept the size";
    expectInsets();
    // 200 by 120 is wider than it is high, so the orientation must have changed along with the
    // size.
    EXPECT_EQ(rf::Screen::orientation(), rf::ScreenOrientation::LandscapeLeft);
}

} // namespace
