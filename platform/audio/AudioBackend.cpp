#include "platform/audio/AudioBackend.hpp"

namespace rf {

// Concrete backends detach first thing in their own destructors; this catches any that forgot.
AudioBackend::~AudioBackend() {
    audio_detail::DetachBackend(*this);
}

} // namespace rf
