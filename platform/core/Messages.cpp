/*
 * Finds a scene object by name and hands a text to each living component whose method table lists
 * the requested name, reporting whether one did.
 */
#include "platform/core/Messages.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"

#include <string>

namespace rf {

bool SendMessage(std::string_view objectName, std::string_view method, std::string_view text) {
    Engine::Get().RequireFrameThread("SendMessage");
    GameObject* receiver = GameObject::Find(objectName);
    if (!receiver) {
        Log::Warning("SendMessage: no active object named '" + std::string(objectName) + "' for " +
                     std::string(method));
        return false;
    }
    bool answered = false;
    // Index loop: a receiver may add components to its own object.
    for (size_t i = 0; i < receiver->components().size(); ++i) {
        Component& component = *receiver->components()[i];
        // An earlier receiver in this same loop may have destroyed this component, which stays in
        // the list until the frame ends.
        if (!component.IsAlive()) continue;
        for (const MessageMethod& entry : component.MessageMethods()) {
            if (entry.name != method) continue;
            // Set before the call, so a throw still counts as an answer.
            answered = true;
            try {
                entry.invoke(component, text);
            } catch (const std::exception& error) {
                Log::Exception(error);
            }
        }
    }
    if (!answered)
        Log::Warning("SendMessage: '" + std::string(objectName) + "' has no receiver for " +
                     std::string(method));
    return answered;
}

} // namespace rf
