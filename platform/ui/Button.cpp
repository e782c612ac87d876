/*
 * Runs click listeners in order while letting them change the list during the call. Removal only
 * marks an entry dead with token 0. Compact erases the marked entries once no Invoke, nested ones
 * included, is still running.
 */
#include "platform/ui/Button.hpp"

#include "platform/core/GameObject.hpp"

#include <algorithm>

namespace rf {

ClickEvent::Token ClickEvent::AddListener(std::function<void()> listener) {
    const Token token = nextToken_++;
    entries_.push_back({token, std::move(listener)});
    return token;
}

void ClickEvent::RemoveListener(Token token) {
    for (Entry& entry : entries_)
        if (entry.token == token) {
            entry.token = 0;
            // Lets go of what this entry's callback captured, even if the entry itself must stay
            // until the outer Invoke ends.
            entry.call = nullptr;
            needsCompact_ = true;
        }
    Compact();
}

void ClickEvent::RemoveAllListeners() {
    for (Entry& entry : entries_) {
        entry.token = 0;
        entry.call = nullptr;
    }
    needsCompact_ = true;
    Compact();
}

void ClickEvent::Invoke() {
    ++invoking_;
    const size_t count = entries_.size();
    // Indexing, not iterators: a listener may append and so move the storage.
    for (size_t i = 0; i < count; ++i)
        if (entries_[i].token != 0) {
            std::function<void()> call = entries_[i].call; // survives its own removal
            call();
        }
    --invoking_;
    Compact();
}

int ClickEvent::listenerCount() const {
    return int(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.token != 0; }));
}

// Erasing moves later entries down, so doing it during an Invoke would make its index loop pass
// over listeners.
void ClickEvent::Compact() {
    if (invoking_ > 0 || !needsCompact_) return;
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.token == 0; }),
        entries_.end());
    needsCompact_ = false;
}

void Button::Click() {
    if (interactable && IsActiveAndEnabled()) onClick.Invoke();
}

} // namespace rf
