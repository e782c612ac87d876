/*
 * Turns the contacts recorded during a physics step into collision enter, stay and exit callbacks
 * on components. A step runs BeginStep, then the Record calls, then Dispatch. Recording appends
 * pairs to current_, each naming a range of the shared contacts_ array. Dispatch sorts those pairs
 * and merges them with previous_, the pairs of the step before, to choose the callback for each.
 * One reused collision_ object carries the data to the receivers.
 */
#include "platform/physics/detail/ContactDispatch.hpp"

#include "platform/core/Log.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"

#include <algorithm>
#include <exception>

namespace rf::physics {

namespace {

// Calls one callback on each live, enabled component of the target. An exception is logged and the
// loop goes on, so one failing component does not silence the rest.
void Deliver(GameObject& target, void (Component::*callback)(const Collision&), const Collision& collision) {
    // Index loop: a callback may add components to the object.
    for (size_t i = 0; i < target.components().size(); ++i) {
        Component* component = target.components()[i].get();
        if (!component->IsAlive() || !component->enabled()) continue;
        try {
            (component->*callback)(collision);
        } catch (const std::exception& error) {
            Log::Exception(error);
        } catch (...) {
            Log::Exception("unknown exception", "");
        }
        // The callback may have destroyed or deactivated its own object; the remaining components
        // then hear nothing.
        if (!target.IsAlive() || !target.activeInHierarchy()) return;
    }
}

} // namespace

// Starting room, not limits: the vectors still grow past these sizes.
ContactDispatcher::ContactDispatcher() {
    collision_.contacts.reserve(16);
    contacts_.reserve(64);
    current_.reserve(64);
    previous_.reserve(64);
}

// Forgets the previous pairs without sending exits, so a pair still touching at the next Dispatch
// is reported as an enter.
void ContactDispatcher::Reset() {
    current_.clear();
    previous_.clear();
    contacts_.clear();
    collision_.contacts.clear();
    collision_.gameObject = nullptr;
    collision_.collider = nullptr;
    collision_.rigidbody = nullptr;
    collision_.relativeVelocity = Vec3(0);
}

// previous_ must survive here, as Dispatch compares against it.
void ContactDispatcher::BeginStep() {
    current_.clear();
    contacts_.clear();
}

void ContactDispatcher::RecordFixedContacts(Rigidbody& body, uint64_t bodySerial,
                                            std::vector<FixedContact>& contacts, Vec3 velocityBefore,
                                            const RecordTable<ColliderRecord>& colliders,
                                            const RecordTable<BodyRecord>& bodies) {
    // The pairs below need the body's game object, so a body without an owner records nothing.
    if (contacts.empty() || !body.HasOwner()) return;
    // A stable insertion sort: the list is short, and std::stable_sort would take a heap buffer.
    for (size_t i = 1; i < contacts.size(); ++i)
        for (size_t j = i;
             j > 0 && colliders[contacts[j].other].serial < colliders[contacts[j - 1].other].serial; --j)
            std::swap(contacts[j], contacts[j - 1]);
    // Sorting put contacts with the same collider side by side, so each pass of this loop consumes
    // one collider's run and makes one pair.
    for (size_t i = 0; i < contacts.size();) {
        const int other = contacts[i].other;
        const ColliderRecord& record = colliders[other];
        Collider& collider = *record.collider;
        Pair pair{bodySerial,
                  record.serial,
                  Ref<GameObject>(&body.gameObject()),
                  Ref<GameObject>(&collider.gameObject()),
                  Ref<Collider>(&collider),
                  Ref<Rigidbody>(record.body >= 0 ? bodies[record.body].body : nullptr),
                  velocityBefore,
                  int(contacts_.size()),
                  0};
        for (; i < contacts.size() && contacts[i].other == other; ++i) {
            const ContactPoint& c = contacts[i].contact;
            bool duplicate = false;
            // Compares squared distances within this pair only: points 0.0005 apart give
            // 0.00000025, under the limit, and the later one is dropped.
            for (int k = pair.firstContact; k < int(contacts_.size()); ++k)
                if (glm::dot(contacts_[size_t(k)].point - c.point, contacts_[size_t(k)].point - c.point) <
                    1e-6f)
                    duplicate = true;
            if (!duplicate) contacts_.push_back(c);
        }
        pair.contactCount = int(contacts_.size()) - pair.firstContact;
        current_.push_back(pair);
    }
}

void ContactDispatcher::RecordBodyPair(Rigidbody& a, uint64_t aSerial, Collider& ca, uint64_t caSerial,
                                       Rigidbody& b, uint64_t bSerial, Collider& cb, uint64_t cbSerial,
                                       const ContactPoint* found, int count, Vec3 velocityA, Vec3 velocityB) {
    // The range is held as an index because push_back may move the array.
    const int first = int(contacts_.size());
    for (int k = 0; k < count; ++k) contacts_.push_back(found[k]);
    // The key is the receiving body's serial, then the serial of the collider it touched.
    current_.push_back({aSerial, cbSerial, Ref<GameObject>(&a.gameObject()),
                        Ref<GameObject>(&cb.gameObject()), Ref<Collider>(&cb), Ref<Rigidbody>(&b),
                        velocityA - velocityB, first, count});
    // The other body sees the same contacts from its side.
    const int mirrored = int(contacts_.size());
    for (int k = 0; k < count; ++k)
        contacts_.push_back({found[k].point, -found[k].normal, found[k].separation});
    current_.push_back({bSerial, caSerial, Ref<GameObject>(&b.gameObject()),
                        Ref<GameObject>(&ca.gameObject()), Ref<Collider>(&ca), Ref<Rigidbody>(&a),
                        velocityB - velocityA, mirrored, count});
}

void ContactDispatcher::Send(const Pair& pair, void (Component::*callback)(const Collision&),
                             bool withContacts) {
    GameObject* self = pair.self.Get();
    if (!self || !self->activeInHierarchy()) return;
    collision_.gameObject = pair.other;
    collision_.collider = pair.otherCollider;
    collision_.rigidbody = pair.otherBody;
    collision_.relativeVelocity = withContacts ? pair.relativeVelocity : Vec3(0);
    collision_.contacts.clear();
    // An exit has no contacts to show: its pair comes from the step before, and its range refers
    // to an array refilled since.
    if (withContacts)
        collision_.contacts.insert(collision_.contacts.end(), contacts_.begin() + pair.firstContact,
                                   contacts_.begin() + pair.firstContact + pair.contactCount);
    Deliver(*self, callback, collision_);
}

void ContactDispatcher::Dispatch() {
    const auto byKey = [](const Pair& a, const Pair& b) {
        return a.selfKey < b.selfKey || (a.selfKey == b.selfKey && a.otherKey < b.otherKey);
    };
    std::sort(current_.begin(), current_.end(), byKey);
    // Several colliders of one body can touch the same collider: keep one pair.
    current_.erase(std::unique(current_.begin(), current_.end(),
                               [](const Pair& a, const Pair& b) {
                                   return a.selfKey == b.selfKey && a.otherKey == b.otherKey;
                               }),
                   current_.end());
    size_t i = 0, j = 0;
    // Both lists are in key order. With current (1,5), (1,7) and previous (1,5), (2,3), this sends
    // stay for (1,5), enter for (1,7) and exit for (2,3).
    while (i < current_.size() || j < previous_.size()) {
        if (j == previous_.size() || (i < current_.size() && byKey(current_[i], previous_[j]))) {
            Send(current_[i++], &Component::OnCollisionEnter, true);
        } else if (i == current_.size() || byKey(previous_[j], current_[i])) {
            Send(previous_[j++], &Component::OnCollisionExit, false);
        } else {
            Send(current_[i++], &Component::OnCollisionStay, true);
            ++j;
        }
    }
    // This step's sorted, unique pairs become the next step's previous_; swapping keeps both
    // buffers' capacity.
    std::swap(previous_, current_);
    current_.clear();
    collision_.gameObject = nullptr;
    collision_.collider = nullptr;
    collision_.rigidbody = nullptr;
}

} // namespace rf::physics
