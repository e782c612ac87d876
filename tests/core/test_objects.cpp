// Objects, handles, transforms and template copies.
#include "platform/core/Messages.hpp"
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace rf;

namespace {

// Has a reference to an object, one to a component and a list of them, to cover the forms a copy
// must remap. VisitRefs has to name each one, since the visitor sees only what it is handed; the
// plain value needs no visit.
struct Holder : Behaviour<Holder> {
    Ref<GameObject> target;
    Ref<Holder> peer;
    std::vector<Ref<Transform>> marks;
    int value = 0;
    void VisitRefs(RefVisitor& visit) override {
        visit(target);
        visit(peer);
        visit(marks);
    }
};

// Answers two methods by name; records what it was sent.
struct Listener : Behaviour<Listener> {
    std::vector<std::string>* heard = nullptr;
    void Hello(std::string_view text) { heard->push_back("hello " + std::string(text)); }
    void Fail(std::string_view) { throw std::runtime_error("the receiver failed"); }
    // The table is static because the span only points at it and is used after the call has
    // returned.
    std::span<const MessageMethod> MessageMethods() const override {
        static constexpr MessageMethod kMethods[] = {Answers<&Listener::Hello>("Hello"),
                                                     Answers<&Listener::Fail>("Fail")};
        return kMethods;
    }
};

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

} // namespace

TEST(Objects, HandleReadsEmptyAtOnceWhileObjectGoesAtEndOfFrame) {
    rftest::EngineHarness h;
    GameObject& object = h.scene().CreateObject("doomed");
    Holder& holder = object.AddComponent<Holder>();
    Ref<GameObject> ref = object;
    Ref<Holder> componentRef = holder;
    // Marks the object and its components at once, which is why both handles read empty before any
    // frame has run.
    Destroy(object);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(componentRef);
    EXPECT_EQ(h.scene().objects().size(), 1u); // still owned until the frame ends
    h.Step();
    EXPECT_TRUE(h.scene().objects().empty());
    // A new object in the reused slot is not reachable through the old handle.
    GameObject& other = h.scene().CreateObject("new");
    EXPECT_FALSE(ref);
    // A handle to the new object works, even though the old one stays empty.
    EXPECT_EQ(Ref<GameObject>(other).Get(), &other);
}

TEST(Objects, DestroyingAParentEmptiesHandlesToItsChildren) {
    rftest::EngineHarness h;
    GameObject& parent = h.scene().CreateObject("parent");
    GameObject& child = h.scene().CreateObject("child", &parent.transform());
    Ref<GameObject> childRef = child;
    // The child is not named in the call, yet its handle must read empty just as early as one to
    // the parent would.
    Destroy(parent);
    EXPECT_FALSE(childRef);
    h.Step();
    EXPECT_TRUE(h.scene().objects().empty());
}

TEST(Objects, TransformsComposeAndKeepOrResetTheWorldPose) {
    rftest::EngineHarness h;
    GameObject& parent = h.scene().CreateObject("parent");
    parent.transform().SetLocalPosition({1, 2, 3});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& child = h.scene().CreateObject("child");
    child.transform().SetPosition({1, 0, 0});

    // Keeps the world position and works out the local one. The offset from the parent is
    // (0,-2,-3); turned back by 90 degrees it is (3,-2,0), and halved for the scale it is
    // (1.5,-1,0).
    child.transform().SetParent(&parent.transform(), true);
    ExpectNear(child.transform().position(), {1, 0, 0});
    ExpectNear(child.transform().localPosition(), {1.5f, -1, 0});

    // Detaching with the world pose kept makes the local position (1,0,0) again. Attaching with
    // false then leaves the local values alone and lets the world pose change.
    child.transform().SetParent(nullptr, true);
    child.transform().SetParent(&parent.transform(), false);
    // Local (1,0,0) scaled by 2 and turned 90 degrees about Y lands on -Z.
    ExpectNear(child.transform().position(), {1, 2, 1});
    ExpectNear(child.transform().eulerAngles(), {0, 90, 0});
}

TEST(Objects, EulerAnglesAreReportedInZeroTo360) {
    // Covers negative angles, which must come back as their positive equal (-90 as 270), and more
    // than a full turn (725 is 5).
    const Vec3 cases[] = {{0, -90, 0}, {30, 200, 10}, {-20, 45, -170}, {0, 725, 0}};
    for (Vec3 input : cases) {
        const Vec3 out = QuatToEuler(EulerToQuat(input));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(out[i], 0.0f);
            EXPECT_LT(out[i], 360.0f);
        }
        const Quat a = EulerToQuat(input), b = EulerToQuat(out);
        // Different angle triples can mean the same rotation, so the rotations are compared and
        // not the numbers. The absolute value is needed because a quaternion and its negative are
        // the same turn.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << input.x << "," << input.y << "," << input.z;
    }
}

TEST(Objects, RotateTowardsStepsByAtMostTheLargestTurnAndSettlesExactlyOnTheGoal) {
    const Quat goal = EulerToQuat({0, 0, 60});
    struct Case {
        const char* name;
        Quat from;
        float maxDegrees;
        bool reachesGoal; // exactly, bit for bit
        float turned;     // degrees from `from`, when it does not
    };
    // The goal is 60 degrees about Z. From 50 the remaining 10 fit into a step of 13, so it lands
    // on the goal; from 0 it turns just 13. The negated identity is the same rotation as the
    // identity, so it too must turn 13 the short way.
    const Case cases[] = {
        {"at the goal", goal, 13, true, 0},
        {"within a millionth", glm::normalize(goal + Quat(0, 0, 1e-4f, 0)), 13, true, 0},
        {"a step short", EulerToQuat({0, 0, 50}), 13, true, 0},
        {"far off", QuatIdentity(), 13, false, 13},
        {"the long way round", -QuatIdentity(), 13, false, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quat out = RotateTowards(c.from, goal, c.maxDegrees);
        if (c.reachesGoal) {
            // Compared without a tolerance, so a result that only comes close to the goal fails.
            EXPECT_EQ(out, goal);
        } else {
            // Twice the arc cosine of the dot product is the angle between two rotations. Rounding
            // can push the product just above 1, where the arc cosine is not a number, hence the
            // limit.
            const float turned = 2.0f * std::acos(std::min(std::abs(glm::dot(out, c.from)), 1.0f)) * kRad2Deg;
            EXPECT_NEAR(turned, c.turned, 1e-3f);
        }
    }
}

TEST(Objects, SiblingOrderCanBeChanged) {
    rftest::EngineHarness h;
    GameObject& parent = h.scene().CreateObject("parent");
    GameObject& a = h.scene().CreateObject("a", &parent.transform());
    GameObject& b = h.scene().CreateObject("b", &parent.transform());
    GameObject& c = h.scene().CreateObject("c", &parent.transform());
    // The order goes from a, b, c to b, c, a, and moving c to the front then gives c, b, a.
    a.transform().SetAsLastSibling();
    EXPECT_EQ(parent.transform().GetChild(0).gameObject().name(), "b");
    EXPECT_EQ(a.transform().GetSiblingIndex(), 2);
    c.transform().SetSiblingIndex(0);
    EXPECT_EQ(parent.transform().GetChild(0).gameObject().name(), "c");
    EXPECT_EQ(b.transform().GetSiblingIndex(), 1);
}

TEST(Objects, FindingComponentsAndObjects) {
    rftest::EngineHarness h;
    GameObject& root = h.scene().CreateObject("root");
    GameObject& child = h.scene().CreateObject("child", &root.transform());
    Holder& holder = child.AddComponent<Holder>();
    EXPECT_EQ(root.GetComponentInChildren<Holder>(), &holder);
    // The search starts at the component's own object, so it finds the child's transform and not
    // the root's.
    EXPECT_EQ(holder.GetComponentInParent<Transform>(), &child.transform());
    EXPECT_EQ(FindObjectOfType<Holder>(), &holder);
    EXPECT_EQ(GameObject::Find("child"), &child);
    // From here on the default searches pass over the child; only the call with true still finds
    // its component.
    child.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Holder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Holder>(true), &holder);
    EXPECT_EQ(FindObjectOfType<Holder>(), nullptr);
    EXPECT_EQ(GameObject::Find("child"), nullptr);
}

TEST(Objects, InstantiateRemapsInnerReferencesAndKeepsOuterOnes) {
    rftest::EngineHarness h;
    GameObject& outside = h.scene().CreateObject("outside");
    Scene& templates = h.engine.scenes().Templates();
    GameObject& top = templates.CreateObject("Tower");
    GameObject& middle = templates.CreateObject("Stack", &top.transform());
    GameObject& leaf = templates.CreateObject("Part", &middle.transform());
    leaf.transform().SetLocalPosition({0, -1, 0});
    Holder& topHolder = top.AddComponent<Holder>();
    Holder& leafHolder = leaf.AddComponent<Holder>();
    // The references point both ways on purpose: target and peer stay inside the tower, while
    // marks mixes one inside with one outside.
    topHolder.target = leaf;
    topHolder.peer = leafHolder;
    topHolder.marks = {middle.transform(), outside.transform()};
    leafHolder.target = outside;
    leafHolder.value = 7;

    GameObject& copy = Instantiate(top, Vec3{0, 10, 0}, QuatIdentity());
    EXPECT_EQ(copy.name(), "Tower(Clone)");
    GameObject& copyMiddle = copy.transform().GetChild(0).gameObject();
    GameObject& copyLeaf = copyMiddle.transform().GetChild(0).gameObject();
    // Only the top object gets "(Clone)" added; those below keep their names.
    EXPECT_EQ(copyMiddle.name(), "Stack");
    Holder* copyTop = copy.GetComponent<Holder>();
    Holder* copyLeafHolder = copyLeaf.GetComponent<Holder>();
    ASSERT_TRUE(copyTop && copyLeafHolder);
    // References into the template now lead to the matching parts of the copy, and those to the
    // outside object still lead to it.
    EXPECT_EQ(copyTop->target.Get(), &copyLeaf);
    EXPECT_EQ(copyTop->peer.Get(), copyLeafHolder);
    EXPECT_EQ(copyTop->marks[0].Get(), &copyMiddle.transform());
    EXPECT_EQ(copyTop->marks[1].Get(), &outside.transform());
    EXPECT_EQ(copyLeafHolder->target.Get(), &outside);
    EXPECT_EQ(copyLeafHolder->value, 7);
    // The copy stands at height 10 and the part hangs 1 below it, so it is at 9.
    ExpectNear(copyLeaf.transform().position(), {0, 9, 0});
    // The template is untouched and never part of the live scene.
    EXPECT_EQ(topHolder.target.Get(), &leaf);
    EXPECT_EQ(&copy.scene(), &h.scene());
}

TEST(Objects, InstantiateUnderAParentKeepsOrResetsThePose) {
    rftest::EngineHarness h;
    GameObject& parent = h.scene().CreateObject("parent");
    parent.transform().SetPosition({5, 0, 0});
    GameObject& original = h.engine.scenes().Templates().CreateObject("Ring");
    original.transform().SetLocalPosition({1, 0, 0});
    // By default the local position is kept under the new parent: 5 + 1 = 6. With true the
    // original's world position is kept instead, which is 1.
    EXPECT_EQ(Instantiate(original, &parent.transform()).transform().position().x, 6.0f);
    EXPECT_EQ(Instantiate(original, &parent.transform(), true).transform().position().x, 1.0f);
}

TEST(Objects, MessagesReachTheNamedActiveObjectsAnsweringComponentsOnly) {
    rftest::EngineHarness h;
    std::vector<std::string> heard;
    GameObject& receiver = h.scene().CreateObject("Receiver");
    receiver.AddComponent<Holder>(); // answers nothing
    receiver.AddComponent<Listener>().heard = &heard;
    receiver.AddComponent<Listener>().heard = &heard;
    std::vector<LogType> lines;
    // Collects the type of each line, so that a failed delivery can be told by what it logs.
    const int listener = Log::AddListener([&](const LogMessage& line) { lines.push_back(line.type); });

    EXPECT_TRUE(SendMessage("Receiver", "Hello", "there"));
    // Both listeners on the object answer, so the text arrives twice; the component without a
    // table is passed over silently.
    EXPECT_EQ(heard, (std::vector<std::string>{"hello there", "hello there"}));
    EXPECT_TRUE(lines.empty());

    struct Case {
        const char* object;
        const char* method;
        bool delivered;
        LogType logged;
    };
    const Case cases[] = {
        {"Nobody", "Hello", false, LogType::Warning},     // no object of that name
        {"Receiver", "Goodbye", false, LogType::Warning}, // a name in no table
        {"Receiver", "Fail", true, LogType::Exception},   // a receiver that throws is logged
    };
    for (const Case& c : cases) {
        lines.clear();
        // Delivered means that a method was found. A receiver that throws still counts as
        // delivered, and the exception goes to the log instead of to the sender.
        EXPECT_EQ(SendMessage(c.object, c.method, "x"), c.delivered) << c.object << "." << c.method;
        ASSERT_FALSE(lines.empty()) << c.object << "." << c.method;
        // Only the first line is checked, because two components answer and each of them may log.
        EXPECT_EQ(lines.front(), c.logged) << c.object << "." << c.method;
    }
    receiver.SetActive(false);
    heard.clear();
    EXPECT_FALSE(SendMessage("Receiver", "Hello", "x")) << "an inactive object receives nothing";
    EXPECT_TRUE(heard.empty());
    // The callback writes to a local vector, so it is taken off before that goes out of scope.
    Log::RemoveListener(listener);
}
