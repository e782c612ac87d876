/*
 * Serves tagged pools of inactive copies: a spawn pops the front of the tag's queue, switches that
 * object on and places it, and AddToPool switches it off and queues it at the back. The static
 * spawn and return calls reach the pool through Instance() and look the tag up in _poolDictionary,
 * so Initialize or CreatePool must have made the entry first. Parked objects take a separate path:
 * they get a holder but never enter a queue. A pool that goes leaves its table entries and long
 * holder names for the next one to reuse.
 */
#include "game/pool/Pooler.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace game {
namespace {

constexpr const char* kTagMissing = "Tag not exist in pool.";

// Compares in pieces, so no joined string is built. The length test matters: for the base "Ring" a
// holder has 4 + 7 = 11 characters, while "Ring Big Parent" starts and ends the right way but has
// 15 and belongs to another base.
bool IsHolderName(std::string_view name, std::string_view baseName) {
    return name.size() == baseName.size() + Pooler::ParentName.size() && name.starts_with(baseName) &&
           name.ends_with(Pooler::ParentName);
}

} // namespace

void Pooler::Queue::push_back(rf::Ref<rf::GameObject> object) {
    if (count_ == items_.size()) reserve(items_.empty() ? 8 : items_.size() * 2);
    // The write wraps round the end: with 8 slots, head_ 6 and 3 objects queued, the next one goes
    // to slot (6 + 3) % 8 = 1.
    items_[(head_ + count_) % items_.size()] = object;
    ++count_;
}

void Pooler::Queue::reserve(size_t capacity) {
    if (capacity <= items_.size()) return;
    // Unrolled into the larger buffer so the order is kept.
    std::vector<rf::Ref<rf::GameObject>> grown;
    grown.reserve(capacity);
    for (size_t i = 0; i < count_; ++i) grown.push_back((*this)[i]);
    // The size of items_, not its capacity, is the modulus of every index, so the unused room has
    // to become real empty slots.
    grown.resize(grown.capacity());
    items_ = std::move(grown);
    head_ = 0;
}

// The queue must not be empty; PopLive tests that before each call. The slot is emptied so that
// the queue keeps no handle to an object it has handed out.
rf::Ref<rf::GameObject> Pooler::Queue::pop_front() {
    rf::Ref<rf::GameObject> front = items_[head_];
    items_[head_] = nullptr;
    head_ = (head_ + 1) % items_.size();
    --count_;
    return front;
}

void Pooler::Queue::Reset() {
    std::fill(items_.begin(), items_.end(), rf::Ref<rf::GameObject>{});
    head_ = count_ = 0;
}

void Pooler::Queue::VisitRefs(rf::RefVisitor& visit) {
    for (size_t i = 0; i < count_; ++i) visit(items_[(head_ + i) % items_.size()]);
}

void Pooler::Awake() {
    if (!instance.KeepFirst(*this, {.later = LaterCopy::DestroysItself, .survivesLoads = DontDestroy}))
        rf::Log::Warning("Another instance of Pooler is already exist! Destroying self...");
    if (InitOn == InitOnHelper::Awake) Initialize();
}

void Pooler::Start() {
    if (InitOn == InitOnHelper::Start) Initialize();
}

void Pooler::OnDestroy() {
    SpareEntries();
    ConfigsRoom::Give(ConfigPools);
    ParkingRoom::Give(platformPooler);
}

void Pooler::KeepHolderNamesOf(const rf::Scene& scene) {
    if (instance && &instance->gameObject().scene() == &scene) instance->KeepHolderNames();
}

void Pooler::KeepHolderNames() {
    // Only names on the heap (the parking place's): the others fit in place and stay. Nothing
    // parks or spawns between this and the holders' going with the scene.
    for (rf::Transform* child : transform().children()) {
        const std::string& name = child->gameObject().name();
        if (name.capacity() <= std::string().capacity() || !name.ends_with(ParentName)) continue;
        std::array<std::string, kKeptHolderNames>& spare = SpareHolderNames();
        std::string* smallest = &spare[0];
        for (std::string& kept : spare)
            if (kept.capacity() < smallest->capacity()) smallest = &kept;
        // Keeps the roomiest names: with spares of 20, 24, 30 and 40, a name of capacity 26
        // replaces the 20, while one of 18 is not kept.
        if (smallest->capacity() < name.capacity()) {
            *smallest = child->gameObject().ReleaseName();
            // Only the storage is wanted; clearing drops the text and leaves the capacity.
            smallest->clear();
        }
    }
}

// The first spare with enough room is moved out and an empty string left in its place, so no two
// holders get the same storage. An empty result just means the caller's name allocates as usual.
std::string Pooler::HolderNameRoom(size_t size) {
    for (std::string& kept : SpareHolderNames())
        if (kept.capacity() >= size && kept.capacity() > std::string().capacity())
            return std::exchange(kept, {});
    return {};
}

void Pooler::SpareEntries() {
    PoolTable& spare = SpareEntriesTable();
    while (!_poolDictionary.empty()) {
        // Extracting moves the whole map node, so key, queue and buffer change tables without
        // being copied or reallocated.
        PoolTable::node_type entry = _poolDictionary.extract(_poolDictionary.begin());
        // A key the spares already hold: that entry goes (the one kept has the same use).
        if (!spare.contains(entry.key())) spare.insert(std::move(entry));
    }
}

// The tag must not be in the table yet, as Initialize checks: inserting a reused node under a
// present key would return the old queue and drop the node. A detached node's key may be changed,
// and Reset clears the handles left from its former pool.
Pooler::Queue& Pooler::NewQueue(const std::string& tag) {
    PoolTable& spare = SpareEntriesTable();
    if (spare.empty()) return _poolDictionary[tag];
    PoolTable::node_type entry = spare.extract(spare.begin());
    entry.key() = tag;
    entry.mapped().Reset();
    return _poolDictionary.insert(std::move(entry)).position->second;
}

void Pooler::VisitRefs(rf::RefVisitor& visit) {
    PoolerDesc::VisitRefs(visit);
    for (auto& [tag, queue] : _poolDictionary) queue.VisitRefs(visit);
}

Pooler& Pooler::Instance() {
    if (!instance) {
        if (Pooler* found = rf::FindObjectOfType<Pooler>()) {
            instance.Adopt(*found);
        } else {
            // Registered here as well: while a scene is being built its creation step waits.
            instance.Adopt(rf::CreateGameObject("Singleton - Pooler").AddComponent<Pooler>());
        }
    }
    return *instance;
}

void Pooler::Initialize() {
    // The objects of an earlier build stay inactive under their holders, unreachable.
    SpareEntries();
    for (const PoolerConfig& config : ConfigPools) {
        if (_poolDictionary.contains(config.Tag)) {
            rf::Log::Error("Pooler: the tag \"" + config.Tag +
                           "\" is listed twice; pools after it are not built.");
            // Leaving here also skips the parking places below; Holder then makes each one when it
            // is first needed.
            return;
        }
        Queue& queue = NewQueue(config.Tag);
        if (config.Prefab) BatchFill(queue, *config.Prefab, config.Size);
    }
    // Parking places are made now, with room for a whole tower's rings, so that parking
    // during play neither creates objects nor grows lists.
    for (const PoolerPlatform& parking : platformPooler)
        Holder(parking.Tag).ReserveChildren(kParkingCapacity);
}

void Pooler::BatchFill(Queue& queue, const rf::GameObject& prefab, int32_t count) {
    // The holder is named after the template, not the tag, so two tags with the same template
    // share one holder while their queues stay separate.
    rf::Transform& holder = Holder(prefab.name());
    if (count > 0) queue.reserve(queue.size() + size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        rf::GameObject& copy = rf::Instantiate(prefab, &holder, false);
        copy.SetName(prefab.name());
        copy.SetActive(false);
        queue.push_back(copy);
    }
}

const PoolerConfig* Pooler::FindConfig(std::string_view tagValue) const {
    for (const PoolerConfig& config : ConfigPools)
        if (config.Tag == tagValue) return &config;
    return nullptr;
}

rf::Transform& Pooler::Holder(std::string_view baseName) {
    // A holder destroyed during play still sits among the children until the end of the frame.
    for (rf::Transform* child : transform().children())
        if (child->gameObject().IsAlive() && IsHolderName(child->gameObject().name(), baseName))
            return *child;
    // Asks for the full length at once, so that in a reused string neither the base name nor the
    // suffix has to grow the storage.
    std::string name = HolderNameRoom(baseName.size() + ParentName.size());
    name.assign(baseName);
    name += ParentName;
    return gameObject().scene().CreateObject(std::move(name), &transform()).transform();
}

rf::GameObject* Pooler::PopLive(Queue& queue) {
    // Copies destroyed with a destroyed holder read as empty: pass over them.
    while (!queue.empty())
        if (rf::Ref<rf::GameObject> object = queue.pop_front()) return object.Get();
    return nullptr;
}

rf::GameObject* Pooler::TakeFromQueue(std::string_view tagValue) {
    auto entry = _poolDictionary.find(tagValue);
    if (entry == _poolDictionary.end()) {
        rf::Log::Warning(kTagMissing);
        return nullptr;
    }
    Queue& queue = entry->second;
    if (rf::GameObject* object = PopLive(queue)) return object;
    const PoolerConfig* config = FindConfig(tagValue);
    if (config && config->Prefab && config->Size > 0) {
        // A dry pool grows by a whole Size: with Size 3 and nothing returned, the fourth spawn
        // makes three more copies, hands out one and leaves two queued.
        BatchFill(queue, *config->Prefab, config->Size);
        if (rf::GameObject* object = PopLive(queue)) return object;
    }
    // A pool that cannot grow hands out nothing instead of reading past its empty queue.
    rf::Log::Warning("Pool \"" + std::string(tagValue) + "\" is empty and cannot grow (Size " +
                     std::to_string(config ? config->Size : 0) + ").");
    return nullptr;
}

void Pooler::CreatePool(std::string_view tagValue, rf::Ref<rf::GameObject> prefabValue, int32_t sizeValue) {
    Pooler& pool = Instance();
    // The settings are recorded because TakeFromQueue needs them to refill the pool later.
    // Settings already listed for the tag are kept, and their template and Size govern those
    // refills.
    if (!pool.FindConfig(tagValue))
        pool.ConfigPools.emplace_back(std::string(tagValue), prefabValue, sizeValue);
    if (pool._poolDictionary.contains(tagValue)) return;
    Queue& queue = pool._poolDictionary[std::string(tagValue)];
    if (prefabValue) pool.BatchFill(queue, *prefabValue, sizeValue);
}

rf::GameObject* Pooler::SpawnFromPool(std::string_view tagValue, rf::Vec3 position, rf::Quat rotation) {
    rf::GameObject* object = Instance().TakeFromQueue(tagValue);
    if (!object) return nullptr;
    object->SetActive(true);
    object->transform().SetPositionAndRotation(position, rotation);
    return object;
}

rf::GameObject* Pooler::SpawnFromPool(std::string_view tagValue, rf::Transform& parent) {
    rf::GameObject* object = Instance().TakeFromQueue(tagValue);
    if (!object) return nullptr;
    object->SetActive(true);
    object->transform().SetParent(&parent, true);
    object->transform().SetPositionAndRotation(parent.position(), parent.rotation());
    return object;
}

// Call this once per spawn: the queue does not look for duplicates, and an object queued twice
// would be handed to two users. With an unknown tag the object is left as it was, still active.
void Pooler::AddToPool(std::string_view tagValue, rf::GameObject& objToAdd) {
    Pooler& pool = Instance();
    auto entry = pool._poolDictionary.find(tagValue);
    if (entry == pool._poolDictionary.end()) {
        rf::Log::Warning(kTagMissing);
        return;
    }
    const PoolerConfig* config = pool.FindConfig(tagValue);
    // The template's name leads back to the holder BatchFill used, even if the object was renamed
    // while in use.
    const std::string& baseName = config && config->Prefab ? config->Prefab->name() : objToAdd.name();
    rf::Transform& holder = pool.Holder(baseName);
    objToAdd.SetActive(false);
    entry->second.push_back(objToAdd);
    objToAdd.transform().SetParent(&holder, true);
}

void Pooler::AddPlatformToPool(std::string_view tagValue, rf::GameObject& objToAdd) {
    // The parking places listed in platformPooler only document the tags in use: the holder
    // is named after the tag either way.
    rf::Transform& holder = Instance().Holder(tagValue);
    // No table entry is consulted, so a tag without a pool works here too.
    objToAdd.transform().SetParent(&holder, true);
    objToAdd.SetActive(false);
}

} // namespace game
