/*
 * Makes sound clips and offers each live one to every attached backend. Create checks the data and
 * registers the clip, and the destructor takes it out again; AttachBackend and DetachBackend do
 * the same from the backend's side. Both sides work under one lock, so a clip and a backend
 * arriving at the same time still meet. The lock is not recursive, so a backend's CreateBuffer or
 * ReleaseBuffer must not make or drop a clip.
 */
#include "platform/audio/AudioClip.hpp"

#include "platform/audio/AudioBackend.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace rf {
namespace {

// Live clips and backends, so that each backend holds one buffer per live clip. Clips may be
// made or dropped on a loading thread, hence the lock.
struct Registry {
    std::mutex mutex;
    std::vector<AudioClip*> clips;
    std::vector<AudioBackend*> backends;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::atomic<uint64_t> nextClipUid{1};

} // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<int16_t> samples, int channels,
                                             int frequency) {
    if (channels != 1 && channels != 2)
        throw std::invalid_argument("AudioClip '" + name + "': channels must be 1 or 2");
    if (frequency <= 0) throw std::invalid_argument("AudioClip '" + name + "': sample rate must be positive");
    // Five samples with two channels leave a remainder of 1 and are refused.
    if (samples.size() % size_t(channels) != 0)
        throw std::invalid_argument("AudioClip '" + name + "': sample count is not a whole number of frames");
    auto clip =
        std::make_shared<AudioClip>(Token{}, std::move(name), std::move(samples), channels, frequency);
    Registry& registry = TheRegistry();
    // The lock is declared after clip, so if CreateBuffer throws, it is released before the clip's
    // destructor takes it again.
    std::lock_guard lock(registry.mutex);
    registry.clips.push_back(clip.get());
    for (AudioBackend* backend : registry.backends) backend->CreateBuffer(*clip);
    return clip;
}

AudioClip::AudioClip(Token, std::string name, std::vector<int16_t> samples, int channels, int frequency)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), frequency_(frequency),
      uid_(nextClipUid.fetch_add(1)) {}

AudioClip::~AudioClip() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::erase(registry.clips, this);
    for (AudioBackend* backend : registry.backends) backend->ReleaseBuffer(*this);
}

namespace audio_detail {

void AttachBackend(AudioBackend& backend) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // A second attach would make CreateBuffer run twice for each clip.
    if (std::find(registry.backends.begin(), registry.backends.end(), &backend) != registry.backends.end())
        return;
    registry.backends.push_back(&backend);
    for (AudioClip* clip : registry.clips) backend.CreateBuffer(*clip);
}

void DetachBackend(AudioBackend& backend) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::erase(registry.backends, &backend);
}

} // namespace audio_detail
} // namespace rf
