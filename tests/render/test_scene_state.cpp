// Scene state seen through the null backend: material copies, world bounds, draw lists,
// camera projection and the software screenshot.
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderModule.hpp"
#include "platform/render/Screen.hpp"
#include "support/EngineHarness.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using rf::Color;
using rf::Vec3;

// An engine with the render module added and a scene that starts without a camera; tests add one
// when they need a draw list. The module is declared after the harness and is destroyed before it,
// and the destructor's body detaches it while both are still whole.
struct RenderFixture : ::testing::Test {
    rftest::EngineHarness harness;
    rf::RenderModule render;

    RenderFixture() { harness.engine.AddModule(&render); }
    ~RenderFixture() override { harness.engine.RemoveModule(&render); }

    // Makes a root object with the default cube, one unit wide. Passing the same material to
    // several calls makes the renderers share it, which several tests depend on.
    rf::MeshRenderer& AddCube(const char* name, std::shared_ptr<rf::Material> material,
                              Vec3 position = {0, 0, 0}) {
        rf::GameObject& object = harness.scene().CreateObject(name);
        object.transform().SetPosition(position);
        object.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
        auto& renderer = object.AddComponent<rf::MeshRenderer>();
        renderer.SetSharedMaterial(std::move(material));
        return renderer;
    }
    // The camera is left unturned and looks along +z, so with the default position the origin is
    // 10 units in front of it.
    rf::Camera& AddCamera(Vec3 position = {0, 0, -10}) {
        rf::GameObject& object = harness.scene().CreateObject("Camera");
        object.transform().SetPosition(position);
        return object.AddComponent<rf::Camera>();
    }
};

TEST_F(RenderFixture, OwnMaterialCopyLeavesSharedMaterialAndOtherUsersAlone) {
    auto shared = rf::Material::Create("Plate", Color{0.2f, 0.4f, 0.6f, 1});
    // A second property beside the main colour, so the test can tell whether the whole set is
    // copied and kept apart.
    shared->SetColor("_Tint", Color{1, 0, 0, 1});
    auto& first = AddCube("A", shared);
    auto& second = AddCube("B", shared);

    // The first call to material() makes the renderer's own copy; the second must return that same
    // copy, or the green set here would be lost.
    first.material().SetColor("_Color", Color{0, 1, 0, 1});
    first.material().SetColor("_Tint", Color{0, 0, 1, 1});

    EXPECT_EQ(shared->color(), (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(shared->GetColor("_Tint"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(second.activeMaterial(), shared.get());
    EXPECT_EQ(first.sharedMaterial(), shared);
    EXPECT_NE(first.activeMaterial(), shared.get());
    // The copy is made once and then reused.
    EXPECT_EQ(&first.material(), first.activeMaterial());
    EXPECT_EQ(first.material().GetColor("_Tint"), (Color{0, 0, 1, 1}));

    // A renderer copied from the template shares what the template drew with, and makes a
    // copy of its own only when asked.
    rf::MeshRenderer& copy = rf::Instantiate(first);
    // Right after the copy both renderers draw with the same green material. Writing through
    // copy.material() must then split them, leaving the template's at green.
    EXPECT_EQ(copy.activeMaterial(), first.activeMaterial());
    copy.material().SetColor(Color{1, 1, 1, 1});
    EXPECT_EQ(first.material().color(), (Color{0, 1, 0, 1}));

    // Giving a renderer a new shared material drops its old copy.
    auto other = rf::Material::Create("Other", Color{0.5f, 0.5f, 0.5f, 1});
    first.SetSharedMaterial(other);
    // Had the old copy survived, the renderer would go on drawing green instead of the new grey.
    EXPECT_EQ(first.activeMaterial(), other.get());
}

// Reading an absent property gives white, the neutral factor, so a material without a tint draws
// in its plain colour.
TEST_F(RenderFixture, MissingPropertyReadsWhiteAndSettingAddsIt) {
    rf::Material material("M", Color{0.5f, 0.5f, 0.5f, 1});
    EXPECT_TRUE(material.HasProperty("_Color"));
    EXPECT_FALSE(material.HasProperty("_Tint"));
    EXPECT_EQ(material.GetColor("_Tint"), Color::White());
    material.SetColor("_Tint", Color{1, 0, 0, 0.5f});
    EXPECT_TRUE(material.HasProperty("_Tint"));
    // The drawn colour is the product of _Color and _Tint, channel by channel: 0.5 * 1 = 0.5 for
    // red, 0 for green and blue, and 1 * 0.5 = 0.5 for alpha.
    EXPECT_EQ(material.DrawColor(), (Color{0.5f, 0, 0, 0.5f}));
    // Either colour set later meets the other's current value; any other property leaves it.
    material.SetColor("_Color", Color{1, 1, 0, 1});
    // Yellow times the red tint: green is 1 * 0 = 0, and the tint's alpha of 0.5 still applies, so
    // neither colour's earlier value may be cached alone.
    EXPECT_EQ(material.DrawColor(), (Color{1, 0, 0, 0.5f}));
    // All zeros, so that if this property were wrongly multiplied in, the result would turn to
    // nothing.
    material.SetColor("_Glow", Color{0, 0, 0, 0});
    EXPECT_EQ(material.DrawColor(), (Color{1, 0, 0, 0.5f}));
}

TEST_F(RenderFixture, PropertiesAreNumberedOnceAndAReusedRendererKeepsItsCopysStorage) {
    // The two built-in names must map to the fixed numbers that code uses directly, so a lookup by
    // name and one by constant reach the same property.
    EXPECT_EQ(rf::Material::PropertyToID("_Color"), rf::Material::kColor);
    EXPECT_EQ(rf::Material::PropertyToID("_Tint"), rf::Material::kTint);
    const auto glow = rf::Material::PropertyToID("_Glow");
    EXPECT_EQ(rf::Material::PropertyToID("_Glow"), glow);
    EXPECT_NE(glow, rf::Material::kTint);

    auto red = rf::Material::Create("Parts", Color{1, 0, 0, 1});
    auto blue = rf::Material::Create("Parts", Color{0, 0, 1, 1});
    blue->SetColor(rf::Material::kTint, Color{1, 1, 1, 0.5f});
    auto& renderer = AddCube("Part", red);
    // This reference is held across the reset below, which is valid only because the copy is
    // refreshed in place and not replaced.
    rf::Material& own = renderer.material();
    own.SetColor(glow, Color{0, 1, 0, 1});
    // A new level's material: the own copy is made afresh from it, in the same storage.
    renderer.ResetMaterials(blue);
    // Same address, new content: blue with the tint's alpha of 0.5. The glow colour belonged to
    // the old content and must be gone, since the new shared material has none.
    EXPECT_EQ(&renderer.material(), &own);
    EXPECT_EQ(own.name(), "Parts (Instance)");
    EXPECT_EQ(own.DrawColor(), (Color{0, 0, 1, 0.5f}));
    EXPECT_FALSE(own.HasProperty(glow));
    EXPECT_EQ(renderer.sharedMaterial(), blue);
}

// A reused renderer's own copy left as it was refreshed needs no refresh; any change since, to
// the copy or to the material it was made from, must still be undone by the next one.
TEST_F(RenderFixture, AReusedRendersCopyChangedInAnyWayIsMadeAfreshAgain) {
    const auto glow = rf::Material::PropertyToID("_Glow");
    // An empty texture is enough, because only which texture a material points to is compared.
    const auto texture = std::make_shared<rf::Texture>();
    struct Case {
        const char* name;
        std::function<void(rf::Material& own, rf::Material& shared)> change;
    };
    // Each row changes one thing, on the copy or on the shared material, so a kind of change that
    // the refresh fails to notice is named in the failure. The first row changes nothing and
    // checks that a refresh with no work to do still leaves a correct copy.
    const Case cases[] = {
        {"nothing", [](rf::Material&, rf::Material&) {}},
        {"copy coloured",
         [](rf::Material& own, rf::Material&) {
             own.SetColor(Color{0, 1, 0, 1});
         }},
        {"copy given a property", [&](rf::Material& own, rf::Material&) { own.SetColor(glow, Color{}); }},
        {"copy renamed", [](rf::Material& own, rf::Material&) { own.SetName("Other"); }},
        {"copy textured", [&](rf::Material& own, rf::Material&) { own.mainTexture = texture; }},
        {"copy moved to the transparent pass",
         [](rf::Material& own, rf::Material&) { own.renderQueue = rf::RenderQueue::Transparent; }},
        {"copy unlit", [](rf::Material& own, rf::Material&) { own.lit = false; }},
        {"copy overwritten by another material",
         [](rf::Material& own, rf::Material&) {
             // Replaces everything in one assignment without going through the setters, so
             // noticing changes in the setters alone would miss it.
             own = rf::Material("Other", Color{0, 0, 1, 1});
         }},
        {"material recoloured",
         [](rf::Material&, rf::Material& shared) {
             shared.SetColor(Color{1, 0, 0, 1});
         }},
        {"material renamed", [](rf::Material&, rf::Material& shared) { shared.SetName("Walls"); }},
        {"material textured", [&](rf::Material&, rf::Material& shared) { shared.mainTexture = texture; }},
    };
    for (const Case& c : cases) {
        auto shared = rf::Material::Create("Parts");
        shared->SetColor(rf::Material::kTint, Color{1, 1, 1, 0.5f});
        auto& renderer = AddCube(c.name, shared);
        rf::Material& own = renderer.material();
        // The first reset brings the copy to its just refreshed state. The change comes after it,
        // so the second reset is the one that could wrongly take the copy for unchanged.
        renderer.ResetMaterials(shared);
        c.change(own, *shared);
        renderer.ResetMaterials(shared);
        // A plain copy of the shared material as it now stands, including changes made to it in
        // this case, is what the refreshed copy must equal.
        const rf::Material fresh = *shared;
        // The name is the one thing that differs from the shared material: the copy adds a suffix,
        // also after a rename of either side.
        EXPECT_EQ(own.name(), shared->name() + " (Instance)") << c.name;
        EXPECT_EQ(own.DrawColor(), fresh.DrawColor()) << c.name;
        EXPECT_EQ(own.HasProperty(glow), fresh.HasProperty(glow)) << c.name;
        EXPECT_EQ(own.mainTexture, fresh.mainTexture) << c.name;
        EXPECT_EQ(own.renderQueue, fresh.renderQueue) << c.name;
        EXPECT_EQ(own.lit, fresh.lit) << c.name;
    }
}

// Checks culling in each direction for cubes that hang below a parent, from what the finished list
// contains.
TEST_F(RenderFixture, TheDrawListHoldsWhatTheCameraSees) {
    AddCamera({0, 0, -10});
    auto material = rf::Material::Create("M");
    struct Case {
        const char* name;
        Vec3 position;
        bool seen;
    };
    // The camera stands at z = -10, so the origin is 10 ahead of it and z = -20 is 10 behind. The
    // cube at 3.5 spans x from 3 to 4 and must still be kept.
    const Case cases[] = {
        {"ahead", {0, 0, 0}, true},
        {"at the edge", {3.5f, 0, 0}, true},
        {"far to the side", {40, 0, 0}, false},
        {"behind", {0, 0, -20}, false},
        {"above", {0, 30, 0}, false},
        {"past the far plane", {0, 0, 2000}, false},
    };
    // Each case under a root of its own, with the cube one level down.
    for (const Case& c : cases) {
        // The root stays at the origin, so the cube's local position is also its world position.
        // The root carries the case's name, as all the cubes are called the same.
        rf::GameObject& root = harness.scene().CreateObject(c.name);
        rf::GameObject& cube = harness.scene().CreateObject("cube", &root.transform());
        cube.transform().SetLocalPosition(c.position);
        cube.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
        cube.AddComponent<rf::MeshRenderer>().SetSharedMaterial(material);
    }
    harness.Step();
    // Goes from each drawn renderer up to its parent's name. The exact count then also catches a
    // cube that was listed twice.
    std::vector<std::string> drawn;
    for (const rf::DrawItem& item : render.drawList().opaque)
        drawn.push_back(item.renderer->transform().parent()->gameObject().name());
    for (const Case& c : cases)
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), c.name), c.seen ? 1 : 0) << c.name;
}

TEST_F(RenderFixture, ASubtreeOutOfViewComesBackWhenItOrSomethingInItMoves) {
    AddCamera({0, 0, -10});
    auto material = rf::Material::Create("M");
    // Three levels, with the mesh only on the lowest, so a change there has to reach the bounds
    // kept for both objects above it.
    rf::GameObject& tower = harness.scene().CreateObject("Tower");
    tower.transform().SetPosition({0, 50, 0}); // out of view, whole
    rf::GameObject& stack = harness.scene().CreateObject("Stack", &tower.transform());
    rf::GameObject& part = harness.scene().CreateObject("Part", &stack.transform());
    part.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
    part.AddComponent<rf::MeshRenderer>().SetSharedMaterial(material);
    harness.Step();
    EXPECT_TRUE(render.drawList().opaque.empty());

    // Something deep inside the culled subtree moves into view.
    part.transform().SetLocalPosition({0, -50, 0});
    harness.Step();
    EXPECT_EQ(render.drawList().opaque.size(), 1u);
    // The root turning (the tower's every frame) keeps what it knows below it.
    const uint64_t below = tower.transform().hierarchyVersion();
    // The part hangs straight below the tower on the axis of the turn, so it stays at the origin
    // and in view.
    tower.transform().SetLocalEulerAngles({0, 90, 0});
    harness.Step();
    EXPECT_EQ(tower.transform().hierarchyVersion(), below);
    EXPECT_EQ(render.drawList().opaque.size(), 1u);
    // A bigger mesh reaches into view from where the small one did not.
    part.transform().SetLocalPosition({0, -50, 30});
    harness.Step();
    EXPECT_TRUE(render.drawList().opaque.empty());
    // Half of 70 is 35, more than the 30 it lies off to the side, so the bigger cube spans the
    // view's centre. The transform has not moved: the new mesh alone must renew the kept bounds.
    part.GetComponent<rf::MeshFilter>()->SetMesh(rf::Mesh::Cube(70.0f));
    harness.Step();
    EXPECT_EQ(render.drawList().opaque.size(), 1u);
}

// A broken ring's parts fly off: the ring's subtree moves every frame, and each part must still
// be drawn exactly while its own box is in view; once the ring rests, its box is made again.
TEST_F(RenderFixture, APartFlyingOffIsDrawnWhileInViewHoweverOftenItsRingMoves) {
    AddCamera({0, 0, -10});
    auto material = rf::Material::Create("M");
    rf::GameObject& ring = harness.scene().CreateObject("Ring");
    ring.transform().SetPosition({0, 100, 0}); // out of view itself
    struct Flight {
        const char* name;
        Vec3 start, perFrame;
    };
    // Local heights are taken from the ring at 100, so -100 is world height 0. The last part
    // starts at -60 and climbs by 20 a frame, which puts it in view on frame 3 alone.
    const Flight flights[] = {{"stays in view", {0, -100, 0}, {0.01f, 0, 0}},
                              {"stays out of view", {0, -20, 0}, {0, 1, 0}},
                              {"leaves the view", {0, -100, 0}, {0, 20, 0}},
                              {"comes into view and leaves it", {0, -160, 0}, {0, 20, 0}}};
    std::vector<rf::GameObject*> parts;
    for (const Flight& flight : flights) {
        rf::GameObject& part = harness.scene().CreateObject(flight.name, &ring.transform());
        part.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
        part.AddComponent<rf::MeshRenderer>().SetSharedMaterial(material);
        part.transform().SetLocalPosition(flight.start);
        parts.push_back(&part);
    }
    // Works out the expected answer from the position alone, apart from the kept bounds under
    // test. The simple limit of 1 is enough because no part is ever between it and 20.
    auto inView = [&](const rf::GameObject& part) {
        const Vec3 p = part.transform().position();
        return std::abs(p.x) < 1 && std::abs(p.y) < 1; // else 20 or more away, out of view
    };
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        harness.Step();
        std::vector<std::string> drawn;
        for (const rf::DrawItem& item : render.drawList().opaque)
            drawn.push_back(item.renderer->gameObject().name());
        // Checked on every frame: a box that lags by one frame would draw a part late, or go on
        // drawing one that has left.
        for (const rf::GameObject* part : parts)
            EXPECT_EQ(std::count(drawn.begin(), drawn.end(), part->name()), inView(*part) ? 1 : 0)
                << part->name();
        // Moved after the check, so the positions just compared are the ones this frame was drawn
        // with; the next Step sees the new ones.
        for (size_t i = 0; i < parts.size(); ++i)
            parts[i]->transform().SetLocalPosition(parts[i]->transform().localPosition() +
                                                   flights[i].perFrame);
    }
    // Two frames without movement let the ring count as resting. The parts that flew off are by
    // now at world heights 88, 160 and 100.
    harness.Step();
    harness.Step(); // at rest
    parts[0]->transform().SetLocalPosition({0, -100, 0});
    harness.Step();
    // A single move after the rest must not make the ring give its box up again, and the part
    // brought back to the origin is the only one in view.
    EXPECT_FALSE(ring.transform().boundsBelow().unbounded);
    EXPECT_EQ(render.drawList().opaque.size(), 1u);
}

// The kept bounds count renderers whether they are on or not: switching one leaves them, and a
// renderer added to an object they were made without is drawn once it comes alive.
TEST_F(RenderFixture, RenderersSwitchedOffAndOnKeepTheBoundsAndOneAddedLaterIsDrawn) {
    AddCamera({0, 0, -10});
    auto material = rf::Material::Create("M");
    rf::GameObject& tower = harness.scene().CreateObject("Tower");
    rf::GameObject& part = harness.scene().CreateObject("Part", &tower.transform());
    part.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
    auto& renderer = part.AddComponent<rf::MeshRenderer>();
    renderer.SetSharedMaterial(material);
    // This object has a mesh but no renderer, and is inactive, when the tower's bounds are first
    // made.
    rf::GameObject& late = harness.scene().CreateObject("Late", &tower.transform());
    late.transform().SetLocalPosition({3, 0, 0});
    late.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
    late.SetActive(false);
    harness.Step();
    ASSERT_EQ(render.drawList().opaque.size(), 1u);

    // Compared after switching the renderer off and on: an unchanged number means the bounds below
    // the tower were not made again for it.
    const uint64_t below = tower.transform().hierarchyVersion();
    renderer.SetEnabled(false);
    harness.Step();
    EXPECT_TRUE(render.drawList().opaque.empty());
    renderer.SetEnabled(true);
    harness.Step();
    EXPECT_EQ(render.drawList().opaque.size(), 1u);
    EXPECT_EQ(tower.transform().hierarchyVersion(), below);

    // Added while the object is inactive and brought to life afterwards. The cube reaches from 2.5
    // to 3.5, beyond the part's own box, so bounds kept from before have to be renewed by this.
    late.AddComponent<rf::MeshRenderer>().SetSharedMaterial(material);
    late.SetActive(true);
    harness.Step();
    EXPECT_EQ(render.drawList().opaque.size(), 2u);
}

// Each frame the walk makes every drawn part's matrix from its ring's and its tower's: it must
// be the transform's own world matrix, however the chain above is turned, stretched or mirrored.
TEST_F(RenderFixture, EachDrawnMatrixIsTheTransformsWorldMatrix) {
    // Far enough back for all the chains to be in view; a culled cube would have no draw item to
    // compare.
    AddCamera({0, 0, -30});
    auto material = rf::Material::Create("M");
    struct Link {
        Vec3 position, euler, scale;
    };
    struct Case {
        const char* name;
        std::vector<Link> chain; // root first; the cube hangs from the last
    };
    // From a plain chain to ones with scale and turns at several levels. In the mirrored one the x
    // scales multiply to 2 * -1 = -2, and the cube's centre lands at x = -3 + 2 * 1 = -1 and y =
    // 0.5 * 1 = 0.5.
    const Case cases[] = {
        {"still", {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}}},
        {"turned tower, ring, part",
         {{{1, -2, 0}, {0, 37, 0}, {1, 1, 1}},
          {{0, -1.5f, 0}, {0, 15, 0}, {1, 1, 1}},
          {{2, 0, 0.5f}, {10, 30, 5}, {1, 1, 1}}}},
        {"shrinking part",
         {{{0, 3, 0}, {0, 200, 0}, {1, 1, 1}}, {{1.5f, 0, 0}, {-40, 0, 25}, {0.37f, 0.37f, 0.37f}}}},
        {"stretched and mirrored",
         {{{-3, 0, 2}, {0, 0, 0}, {2, 0.5f, 1}}, {{1, 1, 0}, {0, 0, 0}, {-1, 1, 1}}}},
        {"stretched then turned",
         {{{0, 0, 0}, {20, 45, 0}, {1.5f, 1, 1}}, {{0.5f, 0, 0}, {0, 90, 30}, {1, 2, 1}}}},
    };
    std::vector<rf::MeshRenderer*> renderers;
    for (const Case& c : cases) {
        rf::Transform* parent = nullptr;
        // Each link becomes the parent of the next. The cube is added below the last one with no
        // offset of its own, so its world matrix is that of the whole chain.
        for (const Link& link : c.chain) {
            rf::GameObject& node = harness.scene().CreateObject(c.name, parent);
            node.transform().SetLocalPosition(link.position);
            node.transform().SetLocalEulerAngles(link.euler);
            node.transform().SetLocalScale(link.scale);
            parent = &node.transform();
        }
        rf::GameObject& cube = harness.scene().CreateObject(c.name, parent);
        cube.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
        renderers.push_back(&cube.AddComponent<rf::MeshRenderer>());
        renderers.back()->SetSharedMaterial(material);
    }
    harness.Step();
    for (size_t i = 0; i < renderers.size(); ++i) {
        const auto& items = render.drawList().opaque;
        // Looked up by renderer, since the order of the list is not part of what is tested and
        // every object in a chain has the same name.
        const auto item = std::find_if(items.begin(), items.end(), [&](const rf::DrawItem& drawn) {
            return drawn.renderer == renderers[i];
        });
        ASSERT_NE(item, items.end()) << cases[i].name;
        // The transform works out its matrix for itself, apart from the walk that filled the draw
        // item. The comparison allows 1e-5 because the two may multiply in a different order.
        const rf::Mat4 expected = renderers[i]->transform().LocalToWorldMatrix();
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(item->model[column][row], expected[column][row], 1e-5f)
                    << cases[i].name << ", column " << column << ", row " << row;
    }
}

// The walk keeps where an object's renderer sits among its components; a component destroyed
// before it, or the renderer itself, must not leave it reading the wrong one.
TEST_F(RenderFixture, DestroyingComponentsLeavesTheRightRenderersDrawn) {
    AddCamera({0, 0, -10});
    auto material = rf::Material::Create("M");
    // Destroying component 0 moves both renderers one place forward; destroying 2 moves only the
    // second. Destroying a renderer must leave just the other one drawn.
    struct Case {
        const char* name;
        int destroyed; // among the components added below, in order
        size_t drawn;
    };
    // Components: a light (0), the first renderer (1), a second light (2), a second renderer (3).
    const Case cases[] = {
        {"one before the renderers", 0, 2},
        {"the first renderer", 1, 1},
        {"one between them", 2, 2},
        {"the second renderer", 3, 1},
    };
    for (const Case& c : cases) {
        rf::GameObject& object = harness.scene().CreateObject(c.name);
        object.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
        std::vector<rf::Component*> added;
        // Lights serve as components that are not renderers. Both renderers draw the one mesh
        // filter's cube, so two items are expected before anything is destroyed.
        added.push_back(&object.AddComponent<rf::Light>());
        added.push_back(&object.AddComponent<rf::MeshRenderer>());
        added.push_back(&object.AddComponent<rf::Light>());
        added.push_back(&object.AddComponent<rf::MeshRenderer>());
        for (rf::Component* component : added)
            if (auto* renderer = dynamic_cast<rf::MeshRenderer*>(component))
                renderer->SetSharedMaterial(material);
        harness.Step();
        ASSERT_EQ(render.drawList().opaque.size(), 2u) << c.name;
        // The component is still there until the coming frame ends, so the list is checked after a
        // second frame, the first one built without it.
        rf::Destroy(*added[size_t(c.destroyed)]);
        harness.Step(2); // destroyed at the end of the first
        EXPECT_EQ(render.drawList().opaque.size(), c.drawn) << c.name;
        for (const rf::DrawItem& item : render.drawList().opaque)
            EXPECT_NE(item.renderer, added[size_t(c.destroyed)]) << c.name;
        // Takes the whole object out before the next case, which would otherwise find its cubes
        // added to its own two.
        rf::Destroy(object);
        harness.Step();
    }
}

namespace {
// Changes, when it starts, what the render module measured of its object while the scene loaded.
struct ShownOnStart : rf::Behaviour<ShownOnStart> {
    bool moves = false;
    void Start() override {
        if (moves)
            transform().SetLocalPosition({0, 0, 0});
        else
            GetComponent<rf::MeshFilter>()->SetMesh(rf::Mesh::Cube());
    }
};
} // namespace

// Covers the gap between loading a scene and its first frame: bounds measured during the load must
// not decide what is drawn once Start has changed the object.
TEST_F(RenderFixture, WhatStartChangesAfterALoadIsDrawnOnTheFirstFrame) {
    auto material = rf::Material::Create("M");
    for (const bool moves : {true, false}) {
        // The loader holds references to this pass's flag and to the material, so the scene has to
        // be loaded within the same pass of the loop.
        harness.engine.scenes().Register(1, "Game", [&](rf::Scene&) {
            AddCamera({0, 0, -10});
            rf::GameObject& object = harness.scene().CreateObject("Shown");
            // In the moving run the object starts 40 to the side, out of view, with its mesh. In
            // the other it is in place from the beginning but has no mesh, so there is nothing to
            // measure.
            object.transform().SetLocalPosition({moves ? 40.0f : 0.0f, 0, 0});
            auto& filter = object.AddComponent<rf::MeshFilter>();
            if (moves) filter.SetMesh(rf::Mesh::Cube());
            object.AddComponent<rf::MeshRenderer>().SetSharedMaterial(material);
            object.AddComponent<ShownOnStart>().moves = moves;
        });
        // The load is carried out by the next Step and not here, so a second Step is needed for
        // the frame that is checked.
        harness.engine.scenes().LoadScene(1);
        harness.Step(); // the load
        harness.Step();
        EXPECT_EQ(render.drawList().opaque.size(), 1u) << (moves ? "moved into view" : "given its mesh");
    }
}

// The painter counts its calls, which shows both when the pixels are made and that later reads use
// the kept ones.
TEST(Textures, APicturePaintedLaterIsPaintedOnceWhenFirstReadAndCoverageReadsWhite) {
    int painted = 0;
    auto later = rf::Texture::Deferred(2, 1, rf::TextureFormat::Rgba8, [&painted] {
        ++painted;
        return std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255};
    });
    // The size is known from the start, and asking for it must not cause the painting.
    EXPECT_EQ(later->width(), 2);
    EXPECT_FALSE(later->painted());
    EXPECT_EQ(painted, 0);
    // In a picture two texels wide, 0.75 is the exact centre of the right one, so the result is
    // pure blue with or without filtering. This read is what runs the painter.
    EXPECT_EQ(later->Sample({0.75f, 0.5f}), (Color{0, 0, 1, 1}));
    EXPECT_TRUE(later->opaque());
    // The pixels are already there from the sample above, so an explicit call has nothing left to
    // do and the count stays at one.
    later->Paint();
    EXPECT_EQ(painted, 1);

    const auto coverage = rf::Texture::FromAlpha8(2, 1, {255, 51});
    // The byte becomes the alpha, 51 / 255 = 0.2, while the colour channels read as 1.
    EXPECT_EQ(coverage->Sample({0.75f, 0.5f}), (Color{1, 1, 1, 0.2f}));
    EXPECT_FALSE(coverage->opaque());
    // Four texels of one byte each need 4 bytes, so 3 are refused at once.
    EXPECT_THROW(rf::Texture::FromAlpha8(2, 2, {1, 2, 3}), std::invalid_argument);
    auto wrong =
        rf::Texture::Deferred(2, 2, rf::TextureFormat::Rgba8, [] { return std::vector<uint8_t>(3); });
    // With a deferred picture the 16 bytes needed can only be checked when the painter has
    // returned its 3, so the error comes from Paint and not from the creation.
    EXPECT_THROW(wrong->Paint(), std::invalid_argument);
}

// Bounds are asked for directly, with no frame run in between, so they must be worked out from the
// transforms as they stand at the call.
TEST_F(RenderFixture, BoundsFollowTheTransformHierarchy) {
    rf::GameObject& parent = harness.scene().CreateObject("Parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    rf::GameObject& child = harness.scene().CreateObject("Child", &parent.transform());
    child.transform().SetLocalPosition({1, 2, 0});
    child.transform().SetLocalScale({1, 3, 1});
    child.transform().SetLocalRotation(rf::AngleAxis(90, {0, 0, 1})); // tall axis now along x
    child.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube(1.0f));
    auto& renderer = child.AddComponent<rf::MeshRenderer>();

    const rf::Bounds bounds = renderer.bounds();
    // The child's offset is scaled by its parent: 10 + 2 * 1 = 12 across and 2 * 2 = 4 up.
    EXPECT_NEAR(bounds.center.x, 12, 1e-4);
    EXPECT_NEAR(bounds.center.y, 4, 1e-4);
    EXPECT_NEAR(bounds.center.z, 0, 1e-4);
    EXPECT_NEAR(bounds.extents.x, 3, 1e-4); // 0.5 * 3 * 2 after the quarter turn
    // The child's x side, which has scale 1, now points up: 0.5 * 1 * 2 = 1.
    EXPECT_NEAR(bounds.extents.y, 1, 1e-4);
    EXPECT_NEAR(bounds.extents.z, 1, 1e-4);

    parent.transform().SetPosition({0, -5, 0});
    // Only the parent has moved, yet the child's box must follow: 0 + 2 = 2 across and -5 + 4 = -1
    // up.
    EXPECT_NEAR(renderer.bounds().center.x, 2, 1e-4);
    EXPECT_NEAR(renderer.bounds().center.y, -1, 1e-4);
}

// Follows one scene through several frames to see which renderers are listed, in which pass, in
// what order and with which colour.
TEST_F(RenderFixture, DrawListHoldsLiveRenderersByPassWithColours) {
    AddCamera({0, 0, -30}); // far enough back to see every cube below
    auto opaque = rf::Material::Create("Opaque", Color{1, 0, 0, 1});
    auto glass = rf::Material::Create("Glass", Color{0, 0, 1, 0.5f});
    glass->renderQueue = rf::RenderQueue::Transparent;
    // The near cube is made first, 25 from the camera against 35 for the far one, so an order of
    // creation would not pass for the far to near order wanted.
    AddCube("Near glass", glass, {0, 0, -5});
    AddCube("Far glass", glass, {0, 0, 5});
    auto& red = AddCube("Red", opaque, {0, 0, 0});
    auto& green = AddCube("Green", opaque, {2, 0, 0});
    green.material().SetColor(Color{0, 1, 0, 1});
    auto& hidden = AddCube("Hidden", opaque, {4, 0, 0});
    hidden.gameObject().SetActive(false);
    auto& off = AddCube("Off", opaque, {6, 0, 0});
    off.SetEnabled(false);

    harness.Step();
    const rf::DrawList& list = render.drawList();
    ASSERT_TRUE(list.view.hasCamera);
    ASSERT_EQ(list.opaque.size(), 2u);
    // Finds a renderer's colour whatever its place in the list. A renderer that is absent fails
    // the test here, and the clear colour returned then fails the comparison too.
    const auto colourOf = [&](const rf::MeshRenderer& r) {
        for (const rf::DrawItem& item : list.opaque)
            if (item.renderer == &r) return item.color;
        ADD_FAILURE() << "renderer not drawn";
        return Color::Clear();
    };
    EXPECT_EQ(colourOf(red), (Color{1, 0, 0, 1}));
    // Red and green share a material, but green has a copy of its own, and the list must take the
    // colour from that.
    EXPECT_EQ(colourOf(green), (Color{0, 1, 0, 1}));
    // Transparent meshes go far to near.
    ASSERT_EQ(list.transparent.size(), 2u);
    EXPECT_EQ(list.transparent[0].renderer->gameObject().name(), "Far glass");
    EXPECT_EQ(list.transparent[1].renderer->gameObject().name(), "Near glass");

    // Destroyed renderers leave the list at once.
    rf::Destroy(red.gameObject());
    harness.Step();
    // Only green is left: red was destroyed, one cube is on an inactive object and one renderer is
    // disabled. Activating the hidden object makes two again.
    EXPECT_EQ(render.drawList().opaque.size(), 1u);
    hidden.gameObject().SetActive(true);
    harness.Step();
    EXPECT_EQ(render.drawList().opaque.size(), 2u);
}

TEST_F(RenderFixture, TemplatesAreNeverDrawnAndNoCameraMeansNoScene) {
    // Objects in the template scene are there to be copied from. This one has a mesh and a
    // material, so it lacks nothing else that a drawn object needs.
    rf::GameObject& original = harness.engine.scenes().Templates().CreateObject("Template");
    original.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
    original.AddComponent<rf::MeshRenderer>().SetSharedMaterial(rf::Material::Create());
    AddCube("Cube", rf::Material::Create());
    harness.Step();
    EXPECT_FALSE(render.drawList().view.hasCamera);
    EXPECT_TRUE(render.drawList().opaque.empty());
    AddCamera();
    harness.Step();
    // One item, the ordinary cube. Two would mean that the template was drawn as well.
    EXPECT_EQ(render.drawList().opaque.size(), 1u);
}

TEST_F(RenderFixture, CameraMapsWorldToScreenAndBack) {
    // Fixes the size so the centre is known: half of 1080 by 1920 is (540, 960).
    rf::Screen::SetSize(1080, 1920);
    rf::Camera& camera = AddCamera({0, 0, -10});
    EXPECT_EQ(rf::Camera::main(), &camera);
    const Vec3 centre = camera.WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 540, 1e-3);
    EXPECT_NEAR(centre.y, 960, 1e-3);
    // The z of a screen point is its depth in front of the camera, here the 10 units from z = -10
    // to the origin.
    EXPECT_NEAR(centre.z, 10, 1e-4);
    // Right and up in the world are right and up on the screen.
    EXPECT_GT(camera.WorldToScreenPoint({1, 0, 0}).x, 540);
    EXPECT_GT(camera.WorldToScreenPoint({0, 1, 0}).y, 960);

    const rf::Ray ray = camera.ScreenPointToRay({800, 300});
    // Where the ray meets the plane z = 0. The camera looks along +z, so the direction's z is not
    // zero. Projecting that point must return to the pixel the ray was sent through.
    const float t = (0 - ray.origin.z) / ray.direction.z;
    const Vec3 hit = ray.GetPoint(t);
    const Vec3 back = camera.WorldToScreenPoint(hit);
    EXPECT_NEAR(back.x, 800, 1e-2);
    EXPECT_NEAR(back.y, 300, 1e-2);
    // Depth 10 is counted along the view direction and not along the slanted ray, so the point
    // falls on the same plane z = 0 and has the same x as the hit.
    const Vec3 placed = camera.ScreenToWorldPoint({800, 300, 10});
    EXPECT_NEAR(placed.x, hit.x, 1e-3);
    EXPECT_NEAR(placed.z, 0, 1e-3);

    camera.gameObject().SetActive(false);
    // An inactive camera no longer counts as the main one, so callers have to be ready for a null.
    EXPECT_EQ(rf::Camera::main(), nullptr);
}

// A rectangle of 100 by 50 pixels at the origin. It offsets its indices by the vertices already in
// the batch and starts its command at the indices already there, so it can follow other layers.
struct FlatUi : rf::UiLayer {
    rf::Color color{1, 1, 0, 1};
    void BuildUi(rf::UiBatch& batch, rf::Vec2) override {
        const auto base = uint32_t(batch.vertices.size());
        batch.vertices.push_back({{0, 0}, {0, 0}, color});
        batch.vertices.push_back({{100, 0}, {1, 0}, color});
        batch.vertices.push_back({{100, 50}, {1, 1}, color});
        batch.vertices.push_back({{0, 50}, {0, 1}, color});
        const auto first = uint32_t(batch.indices.size());
        batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        batch.commands.push_back({nullptr, first, 6});
    }
};

// Layers background, mesh and UI in one small picture and reads a pixel where each should be on
// top, using the software painter and no display.
TEST_F(RenderFixture, NullScreenshotPaintsBackgroundMeshesAndUi) {
    rf::Screen::SetSize(200, 300);
    AddCamera({0, 0, -5}).backgroundColor = Color{0, 0, 0, 1};
    // Left half blue, right half white; drawn behind everything.
    std::vector<uint8_t> pixels;
    // Two texels: (0, 0, 255) for x = 0 and (255, 255, 255) for x = 1, both opaque so the black
    // clear colour cannot show through.
    for (int x = 0; x < 2; ++x)
        pixels.insert(pixels.end(), {uint8_t(x ? 255 : 0), uint8_t(x ? 255 : 0), 255, 255});
    rf::RenderSettings::SetBackground(rf::Texture::FromRgba8(2, 1, pixels));
    auto red = rf::Material::Create("Red", Color{1, 0, 0, 1});
    // Without lighting the cube keeps its exact red, so the pixels can be compared without a
    // tolerance.
    red->lit = false;
    AddCube("Cube", red, {0, 0, 0});
    FlatUi ui;
    render.AddUiLayer(&ui);
    harness.Step();
    EXPECT_EQ(render.uiBatch().commands.size(), 1u);

    const std::string path = (std::filesystem::temp_directory_path() / "rf_null_shot.png").string();
    // The path through the file is checked only for giving a file with something in it; the pixels
    // are compared below from a picture held in memory.
    ASSERT_TRUE(rf::SaveScreenshot(path));
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    std::remove(path.c_str());

    rf::Picture picture;
    ASSERT_TRUE(render.backend().ReadPixels(render.drawList(), picture));
    const auto at = [&](int x, int y) {
        // Uses the 200 set as the screen width above as the row length; the two have to be changed
        // together.
        const uint8_t* p = &picture.rgba[(size_t(y) * 200 + size_t(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(100, 150), (std::array<int, 3>{255, 0, 0}));     // the cube in the middle
    EXPECT_EQ(at(20, 250), (std::array<int, 3>{0, 0, 255}));      // background, left half
    EXPECT_EQ(at(180, 250), (std::array<int, 3>{255, 255, 255})); // background, right half
    // The middle of the 100 by 50 rectangle. The picture's rows start at the bottom, which is why
    // a low y finds it.
    EXPECT_EQ(at(50, 25), (std::array<int, 3>{255, 255, 0}));     // the UI quad, bottom-left
    render.RemoveUiLayer(&ui);
}

TEST_F(RenderFixture, UiBatchKeepsItsStorageBetweenFrames) {
    AddCamera();
    FlatUi ui;
    render.AddUiLayer(&ui);
    harness.Step();
    // Taken after the first frame, when the storage has already grown to the size this layer
    // needs.
    const auto* vertices = render.uiBatch().vertices.data();
    harness.Step(3);
    EXPECT_EQ(render.uiBatch().vertices.data(), vertices);
    // The batch is emptied between frames: if it were only added to, four frames of four vertices
    // would have left 16. The unchanged address above shows that emptying it keeps the memory.
    EXPECT_EQ(render.uiBatch().vertices.size(), 4u);
    render.RemoveUiLayer(&ui);
}

} // namespace
