// Creation, start, ticks, destroy, activation, application events and scene loads.
#include "support/EngineHarness.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace rf;

namespace {

// Components, modules and listeners write a line such as "r.Awake" into one shared journal, and
// the tests compare those lines with the order they expect. The fixture points this variable at
// its own journal before each test body, and the callbacks use it unchecked, so no recording
// component may be created earlier. Tests clear the lines after their setup and then step frames,
// which run the ticks, pending destroys and queued events and loads. Other tests read engine state
// such as load progress or input directly.
rftest::Journal* journal = nullptr;

// On an active object Awake and OnEnable run inside AddComponent, before the caller can set the
// label, so they are logged as "r". Tests that want another name in those two lines add the
// component under an inactive object or while a scene is being built.
struct Recorder : Behaviour<Recorder> {
    std::string label = "r";
    void Awake() override { journal->Add(label, "Awake"); }
    void OnEnable() override { journal->Add(label, "OnEnable"); }
    void Start() override { journal->Add(label, "Start"); }
    void FixedUpdate() override { journal->Add(label, "FixedUpdate"); }
    void Update() override { journal->Add(label, "Update"); }
    void LateUpdate() override { journal->Add(label, "LateUpdate"); }
    void OnGUI() override { journal->Add(label, "OnGUI"); }
    void OnDisable() override { journal->Add(label, "OnDisable"); }
    void OnDestroy() override { journal->Add(label, "OnDestroy"); }
    void OnApplicationPause(bool paused) override { journal->Add(label, paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { journal->Add(label, "Quit"); }
};

struct RecordingModule : EngineModule {
    // The step is given per scene. Only the active one is written down, so a fixed step adds one
    // line however many scenes there are.
    void FixedStep(Scene& scene, float) override {
        if (&scene == Engine::Get().scenes().FindActiveScene()) journal->Add("module", "FixedStep");
    }
    void Advance(float, float) override { journal->Add("module", "Advance"); }
    void Render() override { journal->Add("module", "Render"); }
    void Overlay() override { journal->Add("module", "Overlay"); }
    void EndFrame() override { journal->Add("module", "EndFrame"); }
};

// Whoever owns what must be kept (the session and its preferences) hears the events last.
struct RecordingListener : ApplicationListener {
    void OnApplicationEvent(ApplicationEvent event) override {
        journal->Add("listener", event == ApplicationEvent::Pause    ? "Pause"
                                 : event == ApplicationEvent::Resume ? "Resume"
                                                                     : "Quit");
    }
};

// Survives scene loads; a later copy removes itself, the usual single-instance pattern.
struct Keeper : Behaviour<Keeper> {
    // Static, so it outlives a single test and its engine; the test that uses it clears it before
    // and after.
    static inline Ref<Keeper> instance;
    int generation = 0;
    void Awake() override {
        if (instance) {
            // Destroy only marks the object, and Awake would carry on. Without the return this
            // copy would take over the instance and move itself out of the scene.
            Destroy(gameObject());
            return;
        }
        instance = this;
        DontDestroyOnLoad(gameObject());
    }
};

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { journal = &lines; }
    rftest::Journal lines; // outlives the engine, whose shutdown still reports destroys
    rftest::EngineHarness h;
};

} // namespace

TEST_F(Lifecycle, OneFrameRunsInTheDocumentedOrder) {
    RecordingModule module;
    h.engine.AddModule(&module);
    h.scene().CreateObject("a").AddComponent<Recorder>();
    // Creation callbacks have already run inside AddComponent. Start has not: it waits for the
    // first frame, where it comes before the first fixed step.
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    lines.Clear();
    h.Step(1, 0.02); // exactly one fixed step
    EXPECT_EQ(lines.lines,
              (std::vector<std::string>{"r.Start", "r.FixedUpdate", "module.FixedStep", "r.Update",
                                        "module.Advance", "r.LateUpdate", "module.Render", "r.OnGUI",
                                        "module.Overlay", "module.EndFrame"}));
    h.engine.RemoveModule(&module);
}

// Destroy writes nothing when it is called. The next frame then shows only the two teardown
// callbacks: the object is still there until the frame ends, but already gets no Update,
// LateUpdate or OnGUI.
TEST_F(Lifecycle, DestroyCallbacksRunAtTheEndOfTheFrameAndTicksStopAtOnce) {
    GameObject& object = h.scene().CreateObject("a");
    object.AddComponent<Recorder>();
    h.Step(1, 0.01);
    lines.Clear();
    Destroy(object);
    EXPECT_TRUE(lines.lines.empty());
    h.Step(1, 0.01);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
}

TEST_F(Lifecycle, ActivationRunsCreationOnceAndDeactivationDisables) {
    GameObject& parent = h.scene().CreateObject("parent");
    parent.SetActive(false);
    GameObject& child = h.scene().CreateObject("child", &parent.transform());
    child.AddComponent<Recorder>().label = "child";
    EXPECT_TRUE(lines.lines.empty()); // created inside an inactive hierarchy
    // On, off and on again gives Awake once but OnEnable twice, with one OnDisable between them.
    // Start is not part of this either and waits for the frame stepped below.
    parent.SetActive(true);
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"child.Awake", "child.OnEnable", "child.OnDisable",
                                                     "child.OnEnable"}));
    lines.Clear();
    h.Step(1, 0.01);
    EXPECT_EQ(lines.lines.front(), "child.Start");
}

TEST_F(Lifecycle, SwitchingATreeOnAndOffWalksItDepthFirstPastObjectsSwitchedOffThemselves) {
    GameObject& root = h.scene().CreateObject("root");
    root.SetActive(false);
    // The root is inactive while the tree is built, so each label is in place before its
    // component's first callback.
    auto add = [&](const char* name, GameObject& parent) -> GameObject& {
        GameObject& object = h.scene().CreateObject(name, &parent.transform());
        object.AddComponent<Recorder>().label = name;
        return object;
    };
    root.AddComponent<Recorder>().label = "root";
    GameObject& a = add("a", root);
    add("a1", a);
    add("a2", a);
    GameObject& off = add("off", root);
    off.SetActive(false);
    add("off1", off);
    GameObject& b = add("b", root);
    // The inner call runs first and returns b1, which then becomes the parent of b11.
    add("b11", add("b1", b));
    ASSERT_TRUE(lines.lines.empty());

    root.SetActive(true);
    root.SetActive(false);
    std::vector<std::string> expected;
    // Neither "off" nor "off1" appears: the first is switched off itself, and the second, though
    // its own switch is on, lies below it. The walk passes over both and goes on with b.
    const char* reached[] = {"root", "a", "a1", "a2", "b", "b1", "b11"};
    for (const std::string name : reached) {
        expected.push_back(name + ".Awake");
        expected.push_back(name + ".OnEnable");
    }
    // Switching off takes the same order as switching on, parents before children, and not the
    // reverse.
    for (const std::string name : reached) expected.push_back(name + ".OnDisable");
    EXPECT_EQ(lines.lines, expected);
}

namespace {
// Callbacks that reach a component by routes its own Behaviour cannot see: a base between it
// and Component, and a class derived from a Behaviour without one of its own.
struct Announcer : Component {
    void OnEnable() override { journal->Add("base", "OnEnable"); }
    void OnDisable() override { journal->Add("base", "OnDisable"); }
};
// Overrides nothing itself; its callbacks come from Announcer, the base below its Behaviour. An
// engine that skips callbacks a type does not override has to look that far.
struct Quiet : Behaviour<Quiet, Announcer> {};
// Overrides nothing of its creation or teardown, yet ticks: it still starts.
struct TicksOnly : Behaviour<TicksOnly> {
    void Update() override { journal->Add("ticks", "Update"); }
};
// Adds callbacks below TicksOnly, whose Behaviour was made for a type without them. What is known
// about TicksOnly is therefore not enough to decide what this type overrides.
struct LateRecorder : TicksOnly {
    void Awake() override { journal->Add("late", "Awake"); }
    void OnDestroy() override { journal->Add("late", "OnDestroy"); }
};
} // namespace

TEST_F(Lifecycle, CallbacksInheritedOrOverriddenBelowABehaviourStillRun) {
    GameObject& object = h.scene().CreateObject("a");
    object.AddComponent<Quiet>();
    object.AddComponent<LateRecorder>();
    h.Step(1, 0.005);
    // Switching off disables at once, so the destroy that follows brings only OnDestroy and no
    // second OnDisable. The second frame adds no Update, since the object is inactive by then.
    object.SetActive(false);
    Destroy(object);
    h.Step(1, 0.005);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"base.OnEnable", "late.Awake", "ticks.Update",
                                                     "base.OnDisable", "late.OnDestroy"}));
}

namespace {
// Fails in its creation and teardown callbacks, with and without a standard exception.
struct Thrower : Behaviour<Thrower> {
    void Awake() override { throw std::runtime_error("awake failed"); }
    // Throws an int, which no handler for std::exception catches. The engine has to survive it
    // too, and logs it as "unknown exception".
    void OnEnable() override { throw 7; }
    void OnDisable() override { throw std::logic_error("disable failed"); }
};
} // namespace

TEST_F(Lifecycle, ACallbackThatThrowsIsLoggedAndTheOtherComponentsStillHearTheirs) {
    std::vector<std::string> logged;
    const int token = Log::AddListener([&](const LogMessage& line) {
        if (line.type == LogType::Exception) logged.emplace_back(line.message);
    });
    GameObject& object = h.scene().CreateObject("a");
    // The thrower is added first, so the recorder's lines prove that the walk over the components
    // went on after each throw. The log also shows that a failed Awake does not keep the same
    // component from its OnEnable.
    object.AddComponent<Thrower>();
    object.AddComponent<Recorder>();
    object.SetActive(false);
    // The listener holds a reference to a local vector, so it has to go before the test ends and
    // the fixture shuts the engine down.
    Log::RemoveListener(token);
    EXPECT_EQ(logged, (std::vector<std::string>{"awake failed", "unknown exception", "disable failed"}));
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.OnDisable"}));
}

namespace {
// Switches an object off from inside a creation callback, as a component that hides itself
// (or its parent) on start-up does.
struct SwitchOff : Behaviour<SwitchOff> {
    bool inAwake = true;
    Ref<GameObject> target;
    void Awake() override {
        if (inAwake) target->SetActive(false);
    }
    void OnEnable() override {
        if (!inAwake) target->SetActive(false);
    }
};
} // namespace

TEST_F(Lifecycle, AnObjectSwitchedOffDuringCreationGetsNoFurtherEnables) {
    // Its own Awake switches the object off: the next component still wakes, nothing enables,
    // and its children wait.
    GameObject& first = h.scene().CreateObject("first");
    first.SetActive(false);
    first.AddComponent<SwitchOff>().target = &first;
    first.AddComponent<Recorder>().label = "first";
    h.scene().CreateObject("below", &first.transform()).AddComponent<Recorder>().label = "below";
    // SwitchOff wakes first and turns its object off. The recorder beside it still gets Awake, but
    // no OnEnable and so no OnDisable, and "below" hears nothing.
    first.SetActive(true);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"first.Awake"}));
    lines.Clear();
    // A child's OnEnable switches the parent off: the later child, itself still switched on, waits.
    GameObject& parent = h.scene().CreateObject("parent");
    parent.SetActive(false);
    parent.AddComponent<Recorder>().label = "parent";
    GameObject& hider = h.scene().CreateObject("hider", &parent.transform());
    auto& switcher = hider.AddComponent<SwitchOff>();
    // Has to be set before the parent is switched on; otherwise the parent would already go off in
    // the hider's Awake.
    switcher.inAwake = false;
    switcher.target = &parent;
    h.scene().CreateObject("later", &parent.transform()).AddComponent<Recorder>().label = "later";
    // The parent is fully enabled before the walk reaches the hider, so switching it off there
    // does give it an OnDisable. The walk must then notice the change and not wake "later".
    parent.SetActive(true);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"parent.Awake", "parent.OnEnable", "parent.OnDisable"}));
}

TEST_F(Lifecycle, DisabledComponentWaitsForItsStart) {
    GameObject& object = h.scene().CreateObject("a");
    object.SetActive(false);
    Recorder& recorder = object.AddComponent<Recorder>();
    // A disabled component on an active object still gets Awake. OnEnable, Start and the ticks
    // wait until it is enabled.
    recorder.SetEnabled(false);
    object.SetActive(true);
    h.Step(1, 0.005);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"r.Awake"}));
    recorder.SetEnabled(true);
    // The two frames add up to 0.01 seconds, less than the fixed step of 0.02, so no FixedUpdate
    // is expected in the list.
    h.Step(1, 0.005);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update",
                                                     "r.LateUpdate", "r.OnGUI"}));
}

TEST_F(Lifecycle, ApplicationEventsReachEveryLiveComponentBetweenFramesThenTheListeners) {
    RecordingListener listener, removed;
    h.engine.AddApplicationListener(&listener);
    h.engine.AddApplicationListener(&listener); // once is enough
    h.engine.AddApplicationListener(&removed);
    h.engine.RemoveApplicationListener(&removed);
    h.scene().CreateObject("a").AddComponent<Recorder>().label = "a";
    GameObject& persistent = h.scene().CreateObject("b");
    persistent.AddComponent<Recorder>().label = "b";
    // Puts b in the persistent scene, so the test also shows that events reach objects outside the
    // active scene.
    DontDestroyOnLoad(persistent);
    h.Step(1, 0.01);
    lines.Clear();
    // A pause and a resume queued together do not cancel out. Both are kept and delivered in order
    // at the start of the next frame, each to the components first and then to the listener.
    h.engine.QueuePause(true);
    h.engine.QueuePause(false);
    EXPECT_TRUE(lines.lines.empty());
    h.Step(1, 0.0);
    // Only the first six lines are compared, because the same frame goes on to write its usual
    // ticks after them.
    EXPECT_EQ(std::vector<std::string>(lines.lines.begin(), lines.lines.begin() + 6),
              (std::vector<std::string>{"a.Pause", "b.Pause", "listener.Pause", "a.Resume", "b.Resume",
                                        "listener.Resume"}));
    lines.Clear();
    // Quit is not queued: it is delivered inside the call, without a frame.
    h.engine.DeliverQuit();
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"a.Quit", "b.Quit", "listener.Quit"}));
    lines.Clear();
    h.engine.Shutdown();
    EXPECT_EQ(std::count(lines.lines.begin(), lines.lines.end(), "listener.Quit"), 0)
        << "shutting down is not quitting";
    // The listener is a local and is gone before the fixture's engine, which should not be left
    // with a pointer to it.
    h.engine.RemoveApplicationListener(&listener);
}

TEST_F(Lifecycle, PersistentObjectsSurviveSceneLoadsWhileLaterDuplicatesRemoveThemselves) {
    Keeper::instance = nullptr;
    int builds = 0;
    h.engine.scenes().Register(1, "Game", [&](Scene& scene) {
        ++builds;
        // On the first build the keeper moves itself to the persistent scene. On builds 2 and 3
        // the new one finds the instance set and destroys itself, so the survivor still carries
        // generation 1.
        scene.CreateObject("keeper").AddComponent<Keeper>().generation = builds;
        scene.CreateObject("level").AddComponent<Recorder>().label = "level" + std::to_string(builds);
    });
    h.engine.scenes().LoadScene(1);
    h.Step();
    ASSERT_TRUE(Keeper::instance);
    Keeper* first = Keeper::instance.Get();
    for (int load = 0; load < 2; ++load) {
        h.engine.scenes().LoadScene(1);
        // The first step brings the scene in at its end, where the new keeper asks to be
        // destroyed; the second gives that destroy a full frame to be carried out.
        h.Step();
        h.Step();
    }
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(Keeper::instance.Get(), first);
    EXPECT_EQ(first->generation, 1);
    std::vector<Keeper*> keepers;
    h.engine.FindObjectsOfType(keepers);
    EXPECT_EQ(keepers.size(), 1u);
    std::vector<Recorder*> levels;
    h.engine.FindObjectsOfType(levels);
    ASSERT_EQ(levels.size(), 1u);
    // Ordinary objects go with their scene, so of level1, level2 and level3 only the last is left.
    EXPECT_EQ(levels[0]->label, "level3");
    Keeper::instance = nullptr;
}

TEST_F(Lifecycle, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    h.engine.scenes().Register(1, "Game",
                               [](Scene& scene) { scene.CreateObject("new").AddComponent<Recorder>(); });
    auto operation = h.engine.scenes().LoadSceneAsync(1);
    operation->allowSceneActivation = false;
    EXPECT_EQ(operation->progress, 0.0f);
    // More frames than the single build step needs, to show that progress stays at 0.9 for as long
    // as activation is held back.
    h.Step(3);
    EXPECT_FLOAT_EQ(operation->progress, 0.9f);
    EXPECT_FALSE(operation->isDone);
    EXPECT_TRUE(lines.lines.empty()); // nothing of the new scene is awake yet
    EXPECT_EQ(GameObject::Find("new"), nullptr);
    operation->allowSceneActivation = true;
    h.Step();
    EXPECT_TRUE(operation->isDone);
    EXPECT_EQ(operation->progress, 1.0f);
    EXPECT_NE(GameObject::Find("new"), nullptr);
    EXPECT_EQ(lines.lines.front(), "r.Awake");
}

TEST_F(Lifecycle, ABackgroundLoadTakesOneStepAFrameAndTheSceneSettingsWaitForItsArrival) {
    std::vector<std::string> steps;
    // Starts at a value the time scale does not have, so the check below also proves that the
    // build step ran.
    float settingAtBuild = -1;
    h.engine.scenes().Register(
        1, "Game",
        std::vector<SceneBuilder>{[&](Scene&) { steps.push_back("art"); },
                                  [&](Scene&) { steps.push_back("sounds"); },
                                  [&](Scene& scene) {
                                      steps.push_back("build");
                                      scene.CreateObject("new").AddComponent<Recorder>();
                                      // Only registers the callback. The next line reads the time
                                      // scale right after it and still has to find 1.
                                      scene.OnLoaded([] { Time::SetTimeScale(1.5f); });
                                      settingAtBuild = Time::timeScale();
                                  }});
    auto operation = h.engine.scenes().LoadSceneAsync(1);
    operation->allowSceneActivation = false;
    // The steps share the first 0.9 of the progress: with three of them each adds 0.3. The fourth
    // frame has no step left to run and stays at 0.9, as activation is not allowed yet.
    const float progress[] = {0.3f, 0.6f, 0.9f, 0.9f};
    for (size_t frame = 0; frame < std::size(progress); ++frame) {
        h.Step();
        EXPECT_EQ(steps.size(), std::min(frame + 1, size_t(3))) << "one step a frame";
        EXPECT_FLOAT_EQ(operation->progress, progress[frame]) << "frame " << frame + 1;
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"art", "sounds", "build"}));
    EXPECT_EQ(settingAtBuild, 1.0f);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the scene's settings wait until it comes in";
    EXPECT_TRUE(lines.lines.empty());
    operation->allowSceneActivation = true;
    h.Step();
    EXPECT_TRUE(operation->isDone);
    EXPECT_EQ(Time::timeScale(), 1.5f);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));

    // A direct load takes every step at the end of the frame it was asked in.
    steps.clear();
    h.engine.scenes().LoadScene(1);
    h.Step();
    EXPECT_EQ(steps, (std::vector<std::string>{"art", "sounds", "build"}));
    EXPECT_NE(GameObject::Find("new"), nullptr);
}

TEST_F(Lifecycle, TheStartSceneIsThereForTheFirstFrame) {
    h.engine.scenes().Register(0, "Loading", [](Scene& scene) {
        scene.CreateObject("loader").AddComponent<Recorder>().label = "loader";
    });
    // Loads and wakes the scene inside the call, with no frame run. The label is set while the
    // scene is built, before anything wakes, so even the first line carries it.
    h.engine.LoadStartScene(0);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"loader.Awake", "loader.OnEnable"}));
    EXPECT_EQ(h.engine.frameCount(), 0u);
    lines.Clear();
    h.Step();
    EXPECT_EQ(lines.lines.front(), "loader.Start") << "it starts in frame 1";
}

TEST_F(Lifecycle, ObjectsCanOnlyBeCreatedOnTheFrameThread) {
    std::string error;
    std::thread worker([&] {
        // The exception has to be caught on the worker itself, since one that leaves a thread's
        // function ends the program. The join below makes the text safe to read on this thread.
        try {
            CreateGameObject("from a worker");
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    worker.join();
    EXPECT_NE(error.find("frame thread"), std::string::npos);
}

TEST_F(Lifecycle, InputIsLatchedOncePerFrame) {
    InputState& input = h.engine.input();
    // Pushed events only wait; Input shows them after the next step has taken them in. "Down" then
    // holds for that one frame, while the button stays held until a release arrives.
    input.PushDown({10, 20});
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    h.Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    input.PushMove({30, 40});
    input.PushUp({30, 40});
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(30, 40));
    // A tap shorter than a frame is still seen as a press and a release, and the pointer is
    // not held; the frame keeps each event where it happened, in order.
    input.PushDown({1, 1});
    input.PushMove({2, 2});
    input.PushUp({3, 3});
    input.PushDown({4, 4});
    input.PushDown({5, 5}); // already down: no second press
    // Of the five events three are kept: down at (1, 1), up at (3, 3) and down at (4, 4). The move
    // and the repeated press only shift the pointer, which ends at (5, 5). The button ends held,
    // both edges are reported, and the press position is that of the frame's first press, not the
    // latest.
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePressPosition(), Vec2(1, 1));
    EXPECT_EQ(Input::mousePosition(), Vec2(5, 5));
    const auto events = input.frameEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].action, PointerAction::Down);
    EXPECT_EQ(events[1].action, PointerAction::Up);
    EXPECT_EQ(events[1].position, Vec2(3, 3));
    EXPECT_EQ(events[2].action, PointerAction::Down);
    // This frame begins with the button held, so the release comes first and the only press is at
    // (7, 7). It ends released, although a press happened in between.
    input.PushUp({6, 6});
    input.PushDown({7, 7});
    input.PushUp({8, 8});
    h.Step();
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePressPosition(), Vec2(7, 7));
    // A frame without input has to empty the event list and drop both edges; otherwise the last
    // tap would be seen again.
    h.Step();
    EXPECT_TRUE(input.frameEvents().empty());
    EXPECT_FALSE(Input::GetMouseButtonDown(0) || Input::GetMouseButtonUp(0));
}
