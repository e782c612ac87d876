#pragma once
// A clickable element: clicked when the pointer is pressed and released over it (the top
// ray-cast hit at both moments belongs to this button or a child of it).
#include "platform/core/BlockPool.hpp"
#include "platform/core/Component.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace rf {

// Listeners called in the order they were added. Listeners may add or remove listeners (or
// themselves) while being called; additions wait for the next invocation.
class ClickEvent {
public:
    using Token = uint32_t;

    Token AddListener(std::function<void()> listener);
    void RemoveListener(Token token);
    void RemoveAllListeners();
    void Invoke();
    int listenerCount() const;

private:
    struct Entry {
        Token token;
        std::function<void()> call;
    };
    void Compact();

    // A button has a listener or two: the list lives in the engine's small blocks, which the
    // buttons of a reloaded scene take back from the last ones'.
    std::vector<Entry, blocks::PooledAllocator<Entry>> entries_;
    Token nextToken_ = 1;
    int invoking_ = 0;
    bool needsCompact_ = false;
};

class Button : public Behaviour<Button> {
public:
    ClickEvent onClick;
    bool interactable = true;

    // What the pointer handling calls; does nothing unless interactable and active.
    void Click();
};

} // namespace rf
