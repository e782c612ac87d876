// The tagged object pool: batches, order, names and holders, parking, and the empty pool.
#include "game/pool/Pooler.hpp"
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using game::Pooler;

// Every warning and error logged while it lives.
class LogCapture {
public:
    // The listener captures this object, so the token is kept for the destructor to remove it.
    // Info lines are dropped, which lets a test compare the whole list without ordinary chatter.
    LogCapture() {
        token_ = rf::Log::AddListener([this](const rf::LogMessage& line) {
            if (line.type != rf::LogType::Info) lines.emplace_back(line.message);
        });
    }
    ~LogCapture() { rf::Log::RemoveListener(token_); }
    // Matches part of a line, so a test can name just the telling piece of a message. Use lines
    // itself where the exact text or number of messages matters.
    bool Has(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    int token_ = 0;
};

struct PoolFixture : ::testing::Test {
    rftest::EngineHarness h;
    // Lives among the templates, not in the played scene, and is initialised from h, which
    // therefore has to be declared first.
    rf::GameObject& splash = h.engine.scenes().Templates().CreateObject("Splash");

    // The pool's lists are authored before its creation step runs, as a scene would.
    Pooler& MakePool(std::vector<game::PoolerConfig> configs,
                     game::InitOnHelper initOn = game::InitOnHelper::Awake, const char* name = "Pooler") {
        rf::GameObject& object = h.scene().CreateObject(name);
        // An Awake pool is built inside this call, so its queues are full when MakePool returns.
        // With Start or None the dictionary is still empty at that point.
        return object.AddComponent<Pooler>(game::PoolerDesc{
            .InitOn = initOn,
            .ConfigPools = std::move(configs),
            .platformPooler = {game::PoolerPlatform("Platforms"), game::PoolerPlatform("Stack")},
        });
    }
    // Counts copies waiting, not those handed out. A tag without a queue makes at() throw, so an
    // unbuilt pool fails the test instead of reading as 0.
    static size_t Queued(const Pooler& pool, const std::string& tag) {
        return pool.PoolDictionary().at(tag).size();
    }
    // Gives null when the pool has no child of that name, which tests use to show that a holder
    // was not made.
    static rf::Transform* Holder(const Pooler& pool, const std::string& name) {
        return pool.transform().Find(name);
    }
    // Goes through the static entry point and so reaches whichever pool is registered, or makes
    // one if there is none.
    static rf::GameObject* Spawn(const char* tag = "splash") {
        return Pooler::SpawnFromPool(tag, rf::Vec3(1, 2, 3), rf::QuatIdentity());
    }
};

TEST_F(PoolFixture, ARunDryPoolGrowsByOneWholeBatch) {
    Pooler& pool = MakePool({{"splash", &splash, 3}});
    ASSERT_EQ(Queued(pool, "splash"), 3u);
    std::vector<rf::GameObject*> out;
    for (int i = 0; i < 4; ++i) out.push_back(Spawn());
    for (rf::GameObject* object : out) ASSERT_NE(object, nullptr);
    // The fourth spawn made three copies, handed out one and left two waiting.
    EXPECT_EQ(Queued(pool, "splash"), 2u);
    // Copies handed out stay under the holder, so it counts both batches: 3 + 3 = 6.
    EXPECT_EQ(Holder(pool, "Splash Parent")->childCount(), 6);
    for (int i = 0; i < 2; ++i) EXPECT_NE(Spawn(), nullptr);
    // Taking the last copy does not grow the pool; growth waits for the next request, which makes
    // three more and leaves two.
    EXPECT_EQ(Queued(pool, "splash"), 0u);
    EXPECT_NE(Spawn(), nullptr);
    EXPECT_EQ(Queued(pool, "splash"), 2u);
    EXPECT_EQ(Holder(pool, "Splash Parent")->childCount(), 9);
}

TEST_F(PoolFixture, ObjectsComeOutInTheOrderTheyWentIn) {
    MakePool({{"splash", &splash, 3}});
    rf::GameObject* first = Spawn();
    // The queue held the second and third copies; the returned one goes to the back, giving
    // second, third, first.
    Pooler::AddToPool("splash", *first);
    EXPECT_FALSE(first->activeSelf());
    std::vector<rf::GameObject*> next;
    for (int i = 0; i < 3; ++i) next.push_back(Spawn());
    // The returned copy waits behind the two that were already queued.
    EXPECT_NE(next[0], first);
    EXPECT_NE(next[1], first);
    EXPECT_NE(next[0], next[1]);
    EXPECT_EQ(next[2], first);

    // Returned in the reverse of the order they were taken. A stack would hand out next[0] first;
    // the queue gives next[1].
    Pooler::AddToPool("splash", *next[1]);
    Pooler::AddToPool("splash", *next[0]);
    EXPECT_EQ(Spawn(), next[1]);
    EXPECT_EQ(Spawn(), next[0]);
}

TEST_F(PoolFixture, CopiesCarryTheTemplateNameUnderTheTemplateHolder) {
    rf::GameObject& spark = h.engine.scenes().Templates().CreateObject("Spark");
    // Splash copies come from two tags, 2 + 1 = 3, and all land under one holder because it is
    // named after the template.
    Pooler& pool = MakePool({{"splash", &splash, 2}, {"bigSplash", &splash, 1}, {"spark", &spark, 1}});
    rf::Transform* holder = Holder(pool, "Splash Parent");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->parent(), &pool.transform());
    // Two pools of one template share its holder; the tag names nothing.
    EXPECT_EQ(holder->childCount(), 3);
    // Lookup is case-sensitive, so a holder named after the tag would be found here.
    EXPECT_EQ(Holder(pool, "splash Parent"), nullptr);
    ASSERT_NE(Holder(pool, "Spark Parent"), nullptr);
    for (rf::Transform* copy : holder->children()) {
        EXPECT_EQ(copy->gameObject().name(), "Splash");
        EXPECT_FALSE(copy->gameObject().activeSelf());
    }

    rf::GameObject* object = Spawn();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->activeInHierarchy());
    EXPECT_EQ(object->transform().parent(), holder);
    EXPECT_EQ(object->transform().position(), rf::Vec3(1, 2, 3));

    // Taken back from wherever its user put it, keeping its world place.
    rf::GameObject& part = h.scene().CreateObject("Part");
    part.transform().SetPosition(rf::Vec3(0, -4, 0));
    // Keeps the world place, which makes the local one (1, 6, 3) under a part at y = -4. If the
    // return kept local values instead, the object would land at y = 6 under a holder at the
    // origin.
    object->transform().SetParent(&part.transform(), true);
    Pooler::AddToPool("splash", *object);
    EXPECT_EQ(object->transform().parent(), holder);
    EXPECT_EQ(object->transform().position(), rf::Vec3(1, 2, 3));
    EXPECT_FALSE(object->activeSelf());
}

TEST_F(PoolFixture, SpawningUnderAParentTakesItsWorldPose) {
    MakePool({{"splash", &splash, 1}});
    rf::GameObject& parent = h.scene().CreateObject("Part");
    parent.transform().SetPosition(rf::Vec3(2, -1, 0.5f));
    parent.transform().SetRotation(rf::AngleAxis(30.0f, rf::Vec3(0, 1, 0)));
    // Takes no position or rotation: the copy becomes a child of the given transform and lies
    // exactly on it.
    rf::GameObject* object = Pooler::SpawnFromPool("splash", parent.transform());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->activeInHierarchy());
    EXPECT_EQ(object->transform().parent(), &parent.transform());
    const rf::Vec3 position = object->transform().position();
    EXPECT_NEAR(position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(position.y, -1.0f, 1e-5f);
    EXPECT_NEAR(position.z, 0.5f, 1e-5f);
    // The angle passes through a quaternion and back, hence a looser tolerance than for the
    // position.
    EXPECT_NEAR(object->transform().eulerAngles().y, 30.0f, 1e-3f);
    // The typed spawn hands out the component, or nothing when the copy has none.
    EXPECT_EQ(Pooler::SpawnFromPool<Pooler>("splash", rf::Vec3(0), rf::QuatIdentity()), nullptr);
}

TEST_F(PoolFixture, ParkedObjectsAreHiddenUnderTheirTagsHolderAndNeverHandedOut) {
    Pooler& pool = MakePool({{"splash", &splash, 1}});
    rf::GameObject& stack = h.scene().CreateObject("Stack(Clone)");
    stack.transform().SetPosition(rf::Vec3(0, -7, 0));
    // Stack is one of the platform entries in the pool's description, not a spawnable pool.
    // Parking gives the object a holder but no queue.
    Pooler::AddPlatformToPool("Stack", stack);
    EXPECT_FALSE(stack.activeSelf());
    rf::Transform* holder = Holder(pool, "Stack Parent");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(stack.transform().parent(), holder);
    EXPECT_EQ(stack.transform().position(), rf::Vec3(0, -7, 0));

    LogCapture log;
    // With no queue behind the tag, the request is treated like an unknown tag.
    EXPECT_EQ(Spawn("Stack"), nullptr);
    EXPECT_TRUE(log.Has("Tag not exist in pool."));
    // A second parked object joins the same holder.
    rf::GameObject& ring = h.scene().CreateObject("Ring");
    // The tag picks the holder; the object's own name plays no part.
    Pooler::AddPlatformToPool("Stack", ring);
    EXPECT_EQ(holder->childCount(), 2);
}

TEST_F(PoolFixture, UnknownTagsWarnAndLeaveTheObjectAlone) {
    MakePool({{"splash", &splash, 1}});
    rf::GameObject& loose = h.scene().CreateObject("Loose");
    LogCapture log;
    Pooler::AddToPool("Splash", loose); // tags are case-sensitive
    EXPECT_TRUE(loose.activeSelf());
    EXPECT_EQ(loose.transform().parent(), nullptr);
    EXPECT_EQ(Spawn("Splash"), nullptr);
    // One line from AddToPool and one from the spawn. Comparing the whole list also shows that no
    // other warning or error was logged.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Tag not exist in pool.", "Tag not exist in pool."}));
}

TEST_F(PoolFixture, WithNoPoolTheFirstUseMakesAnEmptyOne) {
    LogCapture log;
    // No pool was made in this test, so the call itself creates the fallback object that is looked
    // up below.
    EXPECT_EQ(Spawn(), nullptr);
    EXPECT_TRUE(log.Has("Tag not exist in pool."));
    rf::GameObject* made = rf::GameObject::Find("Singleton - Pooler");
    ASSERT_NE(made, nullptr);
    // Later calls return that same component instead of making another.
    EXPECT_EQ(&Pooler::Instance(), made->GetComponent<Pooler>());
    EXPECT_TRUE(Pooler::Instance().PoolDictionary().empty());
}

TEST_F(PoolFixture, APoolThatCannotGrowHandsOutNothingWithAWarning) {
    // Size is also the growth step, so a pool of size 0 has a queue but adds nothing when it runs
    // dry. The loop checks this for an authored pool and for one made by CreatePool.
    Pooler& pool = MakePool({{"splash", &splash, 1}, {"none", &splash, 0}});
    Pooler::CreatePool("later", &splash, 0);
    LogCapture log;
    for (const char* tag : {"none", "later"}) {
        EXPECT_EQ(Spawn(tag), nullptr) << tag;
        EXPECT_EQ(Queued(pool, tag), 0u);
        EXPECT_TRUE(log.Has("Pool \"" + std::string(tag) + "\" is empty and cannot grow (Size 0)")) << tag;
    }
    // A returned object fills the empty pool and comes out again.
    rf::GameObject* object = Spawn("splash");
    ASSERT_NE(object, nullptr);
    // The object came from the splash pool: a return goes by the tag given, not by the pool that
    // made the object.
    Pooler::AddToPool("none", *object);
    EXPECT_EQ(Spawn("none"), object);
}

TEST_F(PoolFixture, CreatePoolKeepsAnAuthoredRecordForGrowth) {
    rf::GameObject& spark = h.engine.scenes().Templates().CreateObject("Spark");
    // None leaves the record unbuilt, so CreatePool finds a record for the tag but no queue yet.
    Pooler& pool = MakePool({{"splash", &splash, 2}}, game::InitOnHelper::None);
    EXPECT_TRUE(pool.PoolDictionary().empty());
    // The authored record wins over the call's template and size once the pool runs dry.
    Pooler::CreatePool("splash", &spark, 1);
    // Still one record: the call builds the queue without adding or replacing the authored entry.
    ASSERT_EQ(pool.desc().ConfigPools.size(), 1u);
    EXPECT_EQ(Queued(pool, "splash"), 1u);
    EXPECT_EQ(Spawn()->name(), "Spark");
    // The one Spark is out, so the pool grows from the authored record: two Splash copies, one
    // handed out and one left waiting.
    EXPECT_EQ(Spawn()->name(), "Splash");
    EXPECT_EQ(Queued(pool, "splash"), 1u);
    Pooler::CreatePool("splash", &spark, 5); // already built: nothing changes
    EXPECT_EQ(Queued(pool, "splash"), 1u);
}

TEST_F(PoolFixture, ADuplicateTagStopsTheBuildAtThatRecord) {
    rf::GameObject& spark = h.engine.scenes().Templates().CreateObject("Spark");
    // Has to listen before MakePool, because the build and its error happen inside that call.
    LogCapture log;
    Pooler& pool = MakePool({{"splash", &splash, 1}, {"splash", &spark, 1}, {"spark", &spark, 1}});
    // The first splash record stands, the second ends the build, and so the valid spark record
    // after it gets no queue.
    EXPECT_EQ(pool.PoolDictionary().size(), 1u);
    EXPECT_TRUE(log.Has("\"splash\" is listed twice"));
    EXPECT_NE(Spawn(), nullptr);
}

TEST_F(PoolFixture, ASecondPoolRemovesItselfAndTheFirstStaysRegistered) {
    Pooler& first = MakePool({{"splash", &splash, 1}});
    LogCapture log;
    Pooler& second = MakePool({{"splash", &splash, 4}}, game::InitOnHelper::Awake, "Pooler 2");
    // A weak handle, needed because the second pool's object is destroyed during the step below
    // and the plain reference must not be used after that.
    rf::Ref<rf::GameObject> secondObject = &second.gameObject();
    EXPECT_TRUE(log.Has("Another instance of Pooler is already exist! Destroying self..."));
    h.Step();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(&Pooler::Instance(), &first);
    // Neither replaced by the second pool's four copies nor added to.
    EXPECT_EQ(Queued(first, "splash"), 1u);
}

TEST_F(PoolFixture, AStartPoolIsBuiltBeforeItsFirstFrame) {
    Pooler& pool = MakePool({{"splash", &splash, 2}}, game::InitOnHelper::Start);
    EXPECT_TRUE(pool.PoolDictionary().empty());
    // One step runs the Start call, which builds the queues.
    h.Step();
    EXPECT_EQ(Queued(pool, "splash"), 2u);
}

TEST_F(PoolFixture, ADestroyedHolderIsMadeAgainAndItsLostCopiesAreReplaced) {
    Pooler& pool = MakePool({{"splash", &splash, 2}});
    rf::Destroy(Holder(pool, "Splash Parent")->gameObject());
    // Same frame: the queued copies are gone though the holder is still listed.
    rf::GameObject* object = Spawn();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsAlive());
    EXPECT_TRUE(object->transform().parent()->gameObject().IsAlive());
    h.Step();
    // After the step the old holder is no longer listed, so the name finds the new one with its
    // two copies, one out and one queued.
    EXPECT_EQ(Holder(pool, "Splash Parent")->childCount(), 2);
    EXPECT_EQ(Queued(pool, "splash"), 1u);
}

TEST_F(PoolFixture, TheRegisteredPoolGoesWithItsSceneUnlessKept) {
    h.engine.scenes().Register(1, "Game", [this](rf::Scene& scene) {
        scene.CreateObject("Pooler").AddComponent<Pooler>(
            game::PoolerDesc{.ConfigPools = {game::PoolerConfig("splash", &splash, 1)}});
    });
    h.engine.scenes().LoadScene(1);
    h.Step();
    Pooler* firstLoad = &Pooler::Instance();
    // The name tells the scene's own pool from the fallback, which is called Singleton - Pooler.
    EXPECT_EQ(firstLoad->gameObject().name(), "Pooler");
    // Empties the first pool's queue, so the full queue seen after the reload must belong to a new
    // pool.
    EXPECT_NE(Spawn(), nullptr);
    h.engine.scenes().LoadScene(1);
    h.Step();
    // The new scene's pool is registered, with full queues of its own.
    Pooler& secondLoad = Pooler::Instance();
    EXPECT_EQ(secondLoad.gameObject().name(), "Pooler");
    EXPECT_TRUE(secondLoad.gameObject().IsAlive());
    EXPECT_EQ(Queued(secondLoad, "splash"), 1u);
    // No fallback was made along the way: a scene pool was registered whenever Instance was
    // called.
    EXPECT_EQ(rf::GameObject::Find("Singleton - Pooler"), nullptr);
}

} // namespace

// A pool made after another went takes that one's table entries (with their queues' room) and
// its holders' long names: it reads and hands out as a pool on new storage does, with nothing of
// the last one's in it.
TEST_F(PoolFixture, APoolOnTheStorageOfOneThatWentWorksAsANewOne) {
    rf::GameObject& spark = h.engine.scenes().Templates().CreateObject("Spark");
    Pooler& old = MakePool({{"splash", &splash, 3}, {"spark", &spark, 2}});
    Spawn();
    // Leaves a parked object under Platforms, so the new pool's holder count of 0 shows that it
    // did not carry over.
    Pooler::AddPlatformToPool("Platforms", h.scene().CreateObject("Ring"));
    // Has to come before the destruction, while the holders and their names still exist.
    Pooler::KeepHolderNamesOf(h.scene());
    rf::Destroy(old.gameObject());
    h.Step();

    // Deliberately unlike the old pool: spark has another size, bigSplash is new and splash is
    // gone, so leftover queues or tags would show.
    Pooler& pool = MakePool({{"spark", &spark, 1}, {"bigSplash", &splash, 2}});
    ASSERT_EQ(pool.PoolDictionary().size(), 2u);
    EXPECT_EQ(Queued(pool, "spark"), 1u);
    EXPECT_EQ(Queued(pool, "bigSplash"), 2u);
    std::vector<std::string> holders;
    for (const rf::Transform* holder : pool.transform().children())
        holders.push_back(holder->gameObject().name() + " " + std::to_string(holder->childCount()));
    // Holders for the configured pools come first, in record order, then those for the platform
    // entries.
    EXPECT_EQ(holders, (std::vector<std::string>{"Spark Parent 1", "Splash Parent 2", "Platforms Parent 0",
                                                 "Stack Parent 0"}));
    // First in, first out, from the new holder's copies only.
    rf::Transform& splashes = *Holder(pool, "Splash Parent");
    // Children are listed in the order they were made, which is also the order they were queued.
    rf::GameObject* first = &splashes.GetChild(0).gameObject();
    rf::GameObject* second = &splashes.GetChild(1).gameObject();
    EXPECT_EQ(Spawn("bigSplash"), first);
    EXPECT_EQ(Spawn("bigSplash"), second);
    // This tag belonged to the old pool alone, so finding a copy would mean that its queue had
    // survived.
    EXPECT_EQ(Spawn("splash"), nullptr);
}
