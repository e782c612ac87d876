#pragma once
// Ready-made inactive copies of templates under text tags, so that short-lived objects (the
// bounce splash) are shown during play without creating objects; also the parking place of
// rings and stacks the level no longer shows. The operations are class-wide and act on the one
// registered pool, found or created on first use.
#include "game/common/KeptRoom.hpp"
#include "game/common/SingleInstance.hpp"
#include "game/pool/PoolerConfig.hpp"
#include "game/pool/PoolerPlatform.hpp"
#include "platform/core/Core.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

enum class InitOnHelper : int32_t {
    Awake = 0, // build when the component is created
    Start = 1, // build before its first frame
    None = 2,  // never build by itself
};

// What the scene authors on the pool.
struct PoolerDesc {
    bool DontDestroy = false; // keep the pool's object across scene loads
    InitOnHelper InitOn = InitOnHelper::Awake;
    std::vector<PoolerConfig> ConfigPools{};
    std::vector<PoolerPlatform> platformPooler{}; // parking places

    void VisitRefs(rf::RefVisitor& visit) {
        for (PoolerConfig& config : ConfigPools) visit(config.Prefab);
    }
};

class Pooler : public rf::Behaviour<Pooler>, private PoolerDesc {
public:
    explicit Pooler(PoolerDesc desc = {}) : PoolerDesc(std::move(desc)) {}
    // The authored values; CreatePool appends to ConfigPools.
    const PoolerDesc& desc() const { return *this; }

    // First in, first out. A ring buffer, so handing objects out and taking them back in
    // steady play never allocates once the buffer has reached the pool's size.
    class Queue {
    public:
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        const rf::Ref<rf::GameObject>& operator[](size_t i) const {
            return items_[(head_ + i) % items_.size()];
        }
        void push_back(rf::Ref<rf::GameObject> object);
        // Room for capacity objects in all, the order kept.
        void reserve(size_t capacity);
        rf::Ref<rf::GameObject> pop_front();
        void clear() { head_ = count_ = 0; }
        // Empty and holding no handles, as a new queue, its room kept.
        void Reset();
        void VisitRefs(rf::RefVisitor& visit);

    private:
        std::vector<rf::Ref<rf::GameObject>> items_;
        size_t head_ = 0;
        size_t count_ = 0;
    };
    using PoolTable = std::map<std::string, Queue, std::less<>>;

    static constexpr std::string_view ParentName = " Parent";
    static constexpr int kParkingCapacity = 512;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitRefs(rf::RefVisitor& visit) override;

    // Where a builder takes the lists of a new pool's settings: the room the last pool's left.
    using ConfigsRoom = KeptRoom<struct PoolerConfigs, std::vector<PoolerConfig>>;
    using ParkingRoom = KeptRoom<struct PoolerParking, std::vector<PoolerPlatform>>;

    // The registered pool: an active one from the loaded scenes, or a new empty
    // "Singleton - Pooler" when there is none.
    static Pooler& Instance();
    const PoolTable& PoolDictionary() const { return _poolDictionary; }

    static void CreatePool(std::string_view tagValue, rf::Ref<rf::GameObject> prefabValue, int32_t sizeValue);

    // The object comes out active at the given world pose, still under its holder; nothing
    // when the tag is unknown or the pool is empty and cannot grow.
    static rf::GameObject* SpawnFromPool(std::string_view tagValue, rf::Vec3 position, rf::Quat rotation);
    // The object comes out active as a child of parent, at the parent's world pose.
    static rf::GameObject* SpawnFromPool(std::string_view tagValue, rf::Transform& parent);
    template <class T>
    static T* SpawnFromPool(std::string_view tagValue, rf::Vec3 position, rf::Quat rotation) {
        rf::GameObject* object = SpawnFromPool(tagValue, position, rotation);
        return object ? object->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* SpawnFromPool(std::string_view tagValue, rf::Transform& parent) {
        rf::GameObject* object = SpawnFromPool(tagValue, parent);
        return object ? object->GetComponent<T>() : nullptr;
    }

    // The registered pool's scene is about to go (a pool kept across loads is in another): its
    // holders' names, the holders going with it, are kept for the holders of the next pool.
    static void KeepHolderNamesOf(const rf::Scene& scene);
    void KeepHolderNames();

    // Takes a spawned object back: inactive, under its holder, at the end of the queue.
    static void AddToPool(std::string_view tagValue, rf::GameObject& objToAdd);
    // Hides an object for good under the holder named after the tag; it is never handed out.
    static void AddPlatformToPool(std::string_view tagValue, rf::GameObject& objToAdd);

private:
    void Initialize();
    // The table's entries, with their queues' room, go to the spare ones the next table takes.
    void SpareEntries();
    Queue& NewQueue(const std::string& tag);
    void BatchFill(Queue& queue, const rf::GameObject& prefab, int32_t count);
    rf::GameObject* TakeFromQueue(std::string_view tagValue);
    static rf::GameObject* PopLive(Queue& queue);
    const PoolerConfig* FindConfig(std::string_view tagValue) const;
    rf::Transform& Holder(std::string_view baseName);

    static inline SingleInstance<Pooler> instance;
    PoolTable _poolDictionary;
    // What pools that went leave for the next, kept by the engine: their tables' entries under
    // keys that mean nothing (one per pool of the largest table given back), and their holders'
    // names, whose storage a new holder's name takes (a parking place's name is longer than a
    // string holds in place).
    static constexpr size_t kKeptHolderNames = 4;
    struct Spares {
        PoolTable entries;
        std::array<std::string, kKeptHolderNames> holderNames;
    };
    static Spares& EngineSpares() { return rf::Engine::Get().Extension<Spares>(); }
    static PoolTable& SpareEntriesTable() { return EngineSpares().entries; }
    static std::array<std::string, kKeptHolderNames>& SpareHolderNames() {
        return EngineSpares().holderNames;
    }
    static std::string HolderNameRoom(size_t size);
};

} // namespace game
