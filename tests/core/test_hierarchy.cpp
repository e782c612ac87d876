// What the hierarchy tells the modules that cache things about it: versions, hierarchy
// versions, the roots of a scene, the order of a scene's objects, and lookups by type.
#include "support/EngineHarness.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace rf;

namespace {

// Each test builds a small tree of objects through the engine harness, changes it by moving,
// reparenting, switching or destroying, and compares what transforms, scenes and lookups then
// report. The tree here is a chain of root, stack, ring and part, with other as a second root
// beside it. The harness comes first and each parent before its child, because members are
// initialised in that order and each one uses those above it. Changes to a transform show at once,
// whereas destroyed objects leave their scene only when a frame is stepped.
struct Tower {
    rftest::EngineHarness h;
    GameObject& root = h.scene().CreateObject("root");
    GameObject& stack = h.scene().CreateObject("stack", &root.transform());
    GameObject& ring = h.scene().CreateObject("ring", &stack.transform());
    GameObject& part = h.scene().CreateObject("part", &ring.transform());
    GameObject& other = h.scene().CreateObject("other");
};

// Compares addresses, so it finds this very transform and not one whose object merely has the same
// name.
bool Listed(const Scene& scene, const GameObject& object) {
    const auto& roots = scene.roots();
    return std::find(roots.begin(), roots.end(), &object.transform()) != roots.end();
}

struct Base : Behaviour<Base> {};
// Derived from a component without a Behaviour of its own: told apart by casting.
struct Derived : Base {};
// Sits directly on Component, so it brings its own CloneComponent. No test here clones one, and
// null is enough.
struct Graphicish : Component {
    std::unique_ptr<Component> CloneComponent() const override { return nullptr; }
};
// The second argument puts Graphicish between the Behaviour and Component, so a lookup for
// Graphicish has to reach this type through its base.
struct Leaf : Behaviour<Leaf, Graphicish> {};

// Writes through a pointer into the test's own variable, since the component is gone by the time
// the test looks. The pointer has to be set before the object is destroyed, because the callback
// does not check it.
struct SearchOnDestroy : Behaviour<SearchOnDestroy> {
    GameObject** found = nullptr;
    void OnDestroy() override { *found = GameObject::Find("survivor"); }
};

} // namespace

// A transform's version covers its own placement and that of its ancestors, so a change to the
// ring also counts for the part. The hierarchy version runs the other way and tells a node that
// something below it changed. When the ring moves, ring and part gain one version each, while root
// and stack gain hierarchy versions; the ring's own hierarchy version stays, since nothing below
// it moved by itself.
TEST(Hierarchy, AChangeMovesTheVersionsBelowItByOneAndTheHierarchyVersionsAboveIt) {
    struct Case {
        const char* name;
        void (*change)(Tower&);
        bool root, stack, ring, part;          // versions that grow by one
        bool rootAbove, stackAbove, ringAbove; // hierarchy versions that grow
    };
    // Two cases are easy to get wrong. Reparenting raises the hierarchy versions of the chain that
    // was left, so the stack hears of a ring that is no longer under it. Touch raises no version
    // at all, not even the part's own, yet still reports to each ancestor in the chain.
    const Case cases[] = {
        {"the root turns",
         [](Tower& t) {
             t.root.transform().SetLocalEulerAngles({0, 5, 0});
         },
         true, true, true, true, false, false, false},
        {"a ring moves",
         [](Tower& t) {
             t.ring.transform().SetLocalPosition({0, -1, 0});
         },
         false, false, true, true, true, true, false},
        {"a part is scaled",
         [](Tower& t) {
             t.part.transform().SetLocalScale({2, 2, 2});
         },
         false, false, false, true, true, true, true},
        {"a ring leaves its stack", [](Tower& t) { t.ring.transform().SetParent(nullptr, true); }, false,
         false, true, true, true, true, false},
        {"a part joins another root",
         [](Tower& t) { t.part.transform().SetParent(&t.other.transform(), true); }, false, false, false,
         true, true, true, true},
        {"a part is touched", [](Tower& t) { t.part.transform().Touch(); }, false, false, false, false, true,
         true, true},
        {"a part is placed in the world",
         [](Tower& t) {
             t.part.transform().SetPositionAndRotation({1, 2, 3}, EulerToQuat({0, 30, 0}));
         },
         false, false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tower for each case keeps one change from moving the versions that the next case
        // starts from.
        Tower t;
        Transform* nodes[] = {&t.root.transform(), &t.stack.transform(), &t.ring.transform(),
                              &t.part.transform()};
        uint64_t versions[4], above[3];
        for (int i = 0; i < 4; ++i) versions[i] = nodes[i]->version();
        for (int i = 0; i < 3; ++i) above[i] = nodes[i]->hierarchyVersion();
        c.change(t);
        const bool grows[] = {c.root, c.stack, c.ring, c.part};
        // Versions have to grow by exactly one: placing position and rotation in one call must not
        // count as two changes. Hierarchy versions below are only asked whether they grew, so
        // their amount is free.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(nodes[i]->version(), versions[i] + (grows[i] ? 1 : 0)) << i;
        const bool moved[] = {c.rootAbove, c.stackAbove, c.ringAbove};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(nodes[i]->hierarchyVersion() > above[i], moved[i]) << i;
    }
}

TEST(Hierarchy, PlacingPositionAndRotationTogetherGivesTheBitsOfPlacingThemOneAfterTheOther) {
    struct Case {
        const char* name;
        Vec3 stackPosition, stackEuler, stackScale;
    };
    const Case cases[] = {
        {"under roots that do not move", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"under a turned, stretched stack", {0.3f, -7, 2}, {10, 77, -31}, {1.5f, 0.25f, 3}},
        {"under a mirrored stack", {1, 1, 1}, {0, 200, 5}, {-1, 1, 2}},
        {"under a stack flattened to nothing on one axis", {0, 4, 0}, {0, 45, 0}, {1, 0, 1}},
    };
    // None of these coordinates has an exact binary form, so a different order of the float
    // operations can show up in the last bits.
    const Vec3 position{0.7f, -3.1f, 5.3f};
    const Quat rotation = EulerToQuat({33, -71, 12});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tower together, apart;
        // Both towers get the same poses above the part, so a difference can only come from the
        // way the part itself was placed.
        for (Tower* t : {&together, &apart}) {
            t->root.transform().SetLocalEulerAngles({0, 123, 0});
            t->stack.transform().SetLocalPosition(c.stackPosition);
            t->stack.transform().SetLocalEulerAngles(c.stackEuler);
            t->stack.transform().SetLocalScale(c.stackScale);
        }
        together.part.transform().SetPositionAndRotation(position, rotation);
        apart.part.transform().SetPosition(position);
        apart.part.transform().SetRotation(rotation);
        const Vec3 p1 = together.part.transform().localPosition(),
                   p2 = apart.part.transform().localPosition();
        const Quat q1 = together.part.transform().localRotation(),
                   q2 = apart.part.transform().localRotation();
        // Comparing bytes is stricter than comparing floats where 0 and -0 differ, and it accepts
        // a NaN that has the same bits on both sides, which == would reject. That matters for the
        // stack with a zero scale on one axis.
        EXPECT_EQ(std::memcmp(&p1, &p2, sizeof p1), 0);
        EXPECT_EQ(std::memcmp(&q1, &q2, sizeof q1), 0);
    }
}

TEST(Hierarchy, WorldPosesFollowEveryChangeUpTheChain) {
    Tower t;
    t.part.transform().SetLocalPosition({1, 0, 0});
    EXPECT_NEAR(t.part.transform().position().x, 1, 1e-5);
    // Read once, then changed above: the cached pose must not be served stale.
    t.root.transform().SetLocalEulerAngles({0, 90, 0});
    // A quarter turn about y carries the part from (1, 0, 0) to (0, 0, -1), which also fixes the
    // sign convention of the rotation.
    EXPECT_NEAR(t.part.transform().position().z, -1, 1e-5);
    t.stack.transform().SetLocalPosition({0, 3, 0});
    EXPECT_NEAR(t.part.transform().position().y, 3, 1e-5);
    t.ring.transform().SetParent(nullptr, true); // keeps its world pose
    EXPECT_NEAR(t.part.transform().position().y, 3, 1e-5);
    EXPECT_NEAR(t.part.transform().position().z, -1, 1e-5);
    // After the detach the ring's local position holds its old world position, (0, 3, 0). Zeroing
    // it therefore takes the part from y = 3 down to y = 0.
    t.ring.transform().SetLocalPosition({0, 0, 0});
    EXPECT_NEAR(t.part.transform().position().y, 0, 1e-5);
}

// Whether each object of the tower is active in its hierarchy, read once before every change
// (so a kept answer would be served stale) and checked against a walk up its chain.
TEST(Hierarchy, ActivityInTheHierarchyFollowsEverySwitchAndMove) {
    Tower t;
    const GameObject* all[] = {&t.root, &t.stack, &t.ring, &t.part, &t.other};
    // Works the answer out from the objects' own switches alone, from the object itself up to its
    // root, so it cannot share a stale value with activeInHierarchy.
    auto walked = [](const GameObject& object) {
        for (const Transform* node = &object.transform(); node; node = node->parent())
            if (!node->gameObject().activeSelf()) return false;
        return true;
    };
    // The changes build on each other, so their order matters. With the root on again and the ring
    // off, the part is inactive; under other it becomes active; when other goes off it is inactive
    // once more, and stays so under the ring. Only "ring on" brings it back, because by then stack
    // and root are both on.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"root off", [&] { t.root.SetActive(false); }},
        {"ring off under an inactive root", [&] { t.ring.SetActive(false); }},
        {"root on, ring still off", [&] { t.root.SetActive(true); }},
        {"part moved under the active other",
         [&] { t.part.transform().SetParent(&t.other.transform(), false); }},
        {"other off", [&] { t.other.SetActive(false); }},
        {"part back under the inactive ring",
         [&] { t.part.transform().SetParent(&t.ring.transform(), false); }},
        {"ring on", [&] { t.ring.SetActive(true); }},
        {"ring made a root", [&] { t.ring.transform().SetParent(nullptr, false); }},
        {"stack, the ring's old parent, off", [&] { t.stack.SetActive(false); }},
        {"ring under the inactive stack again",
         [&] { t.ring.transform().SetParent(&t.stack.transform(), true); }},
    };
    for (const auto& [what, change] : changes) {
        // The results are dropped on purpose: the reads only make sure an answer has been asked
        // for before the change.
        for (const GameObject* object : all) object->activeInHierarchy();
        change();
        for (const GameObject* object : all)
            EXPECT_EQ(object->activeInHierarchy(), walked(*object)) << what << ": " << object->name();
    }
}

TEST(Hierarchy, ASceneListsExactlyItsParentlessTransforms) {
    Tower t;
    Scene& scene = t.h.scene();
    EXPECT_TRUE(Listed(scene, t.root));
    EXPECT_FALSE(Listed(scene, t.stack));
    t.ring.transform().SetParent(nullptr, true);
    EXPECT_TRUE(Listed(scene, t.ring));
    // The ring has the part below it, so from here other is the top of a subtree of three.
    t.ring.transform().SetParent(&t.other.transform(), true);
    EXPECT_FALSE(Listed(scene, t.ring));
    DontDestroyOnLoad(t.other);
    EXPECT_FALSE(Listed(scene, t.other));
    Scene& persistent = t.h.engine.scenes().PersistentScene();
    EXPECT_TRUE(Listed(persistent, t.other));
    // The whole subtree went with it, parents before children, and only its top is a root.
    std::vector<std::string> moved;
    for (const auto& object : persistent.objects())
        if (object) moved.push_back(object->name());
    EXPECT_EQ(moved, (std::vector<std::string>{"other", "ring", "part"}));
    EXPECT_FALSE(Listed(persistent, t.ring));
    // The root takes the stack with it. Other and its subtree have already left, so once the frame
    // has ended the scene has no roots.
    Destroy(t.root);
    t.h.Step();
    EXPECT_EQ(scene.roots().size(), 0u);
}

TEST(Hierarchy, ObjectsKeepTheirOrderThroughDestroysAndMovesAndSearchesSkipTheGaps) {
    rftest::EngineHarness h;
    Scene& scene = h.scene();
    std::vector<GameObject*> made;
    for (int i = 0; i < 6; ++i) made.push_back(&scene.CreateObject("object" + std::to_string(i)));
    GameObject& survivor = scene.CreateObject("survivor");
    GameObject* found = nullptr;
    made[5]->AddComponent<SearchOnDestroy>().found = &found;
    // The search runs from the callback of object5, after objects 1 and 3 were marked as well, so
    // it can meet places in the list that no longer hold an object.
    for (int i : {1, 3, 5}) Destroy(*made[size_t(i)]);
    DontDestroyOnLoad(*made[4]); // moves out of the scene during the frame
    h.Step();
    EXPECT_EQ(found, &survivor) << "a search from a destroy callback skips the places already emptied";
    std::vector<std::string> names;
    // No null check here, unlike in the persistent scene above: after the step the gaps have to be
    // closed, with the remaining objects in creation order.
    for (const auto& object : scene.objects()) names.push_back(object->name());
    EXPECT_EQ(names, (std::vector<std::string>{"object0", "object2", "survivor"}));
    Destroy(*made[0]);
    h.Step();
    EXPECT_EQ(scene.objects().size(), 2u);
}

// The templates scene keeps the places its objects leave for the next ones that come back:
// it never grows past what it held at most, and each object in it can be taken out again.
TEST(Hierarchy, ObjectsComingBackToTheTemplatesSceneTakeThePlacesOthersLeft) {
    rftest::EngineHarness h;
    Scene& templates = h.engine.scenes().Templates();
    GameObject& holder = templates.CreateObject("holder");
    GameObject& parent = h.scene().CreateObject("parent");
    std::vector<GameObject*> made;
    for (int i = 0; i < 8; ++i) made.push_back(&templates.CreateObject("kept" + std::to_string(i)));
    // Skips empty places and sorts the names, because an object that comes back may take any free
    // place and the order is then no longer that of creation.
    const auto left = [&templates] {
        std::vector<std::string> names;
        for (const auto& object : templates.objects())
            if (object) names.push_back(object->name());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (int i : {1, 2, 6}) made[size_t(i)]->transform().SetParent(&parent.transform(), false);
    Destroy(*made[4]);
    h.Step();
    EXPECT_EQ(left(), (std::vector<std::string>{"holder", "kept0", "kept3", "kept5", "kept7"}));
    for (int i : {6, 1}) made[size_t(i)]->transform().SetParent(&holder.transform(), false);
    h.Step();
    // The holder and eight objects made nine places. Three objects moved out and one was
    // destroyed, then two came back, so seven are in use and two stay empty. A list that appended
    // the returning objects would have eleven places.
    EXPECT_EQ(templates.objects().size(), 9u);
    // Takes out the six that are left besides the holder, including the two that came back into
    // other places. Object 2 never returned and object 4 is destroyed, so the parent ends with
    // seven children.
    for (int i : {7, 0, 6, 3, 1, 5}) {
        made[size_t(i)]->transform().SetParent(&parent.transform(), false);
        h.Step();
        EXPECT_EQ(&made[size_t(i)]->scene(), &h.scene());
    }
    EXPECT_EQ(left(), (std::vector<std::string>{"holder"}));
    EXPECT_EQ(parent.transform().childCount(), 7);
}

TEST(Hierarchy, ComponentsAreFoundByTypeAsACastWouldFindThem) {
    rftest::EngineHarness h;
    GameObject& plain = h.scene().CreateObject("plain");
    plain.AddComponent<Base>();
    GameObject& derived = h.scene().CreateObject("derived");
    derived.AddComponent<Derived>();
    GameObject& leaf = h.scene().CreateObject("leaf");
    leaf.AddComponent<Leaf>();
    // Asked in an order that would teach a careless cache the wrong answer.
    EXPECT_NE(derived.GetComponent<Derived>(), nullptr);
    EXPECT_NE(derived.GetComponent<Base>(), nullptr);
    // Derived has no Behaviour of its own and so shares the one of Base. A lookup that remembered
    // the earlier success for that shared type would wrongly answer with the plain object's Base
    // here.
    EXPECT_EQ(plain.GetComponent<Derived>(), nullptr);
    EXPECT_NE(plain.GetComponent<Base>(), nullptr);
    EXPECT_NE(leaf.GetComponent<Graphicish>(), nullptr);
    EXPECT_EQ(leaf.GetComponent<Base>(), nullptr);
    EXPECT_EQ(plain.GetComponent<Graphicish>(), nullptr);
    EXPECT_EQ(leaf.GetComponent<Transform>(), &leaf.transform());
    std::vector<Component*> all;
    leaf.GetComponents(all);
    // The two are the transform, which each object has from the start, and the Leaf.
    EXPECT_EQ(all.size(), 2u);
}
