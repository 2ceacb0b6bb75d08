#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <xxhash.h>

namespace pelto {

// The digest (XXH3, 128 bits) of what a copy reads, taken block by block on a thread of its
// own while the copying thread writes the same block: a copy from memory runs at the speed of
// memory, and a digest on the copying thread would slow it by a tenth. One copy, one thread
// (the copying one) calling it.
class TCopyDigest {
  public:
    TCopyDigest();
    // Waits for the block in hand, so that its memory may go.
    ~TCopyDigest();
    TCopyDigest(const TCopyDigest&) = delete;
    TCopyDigest& operator=(const TCopyDigest&) = delete;

    // Starts on Data, which stays as it is until Wait returns; waits for the block before.
    void Begin(const char* Data, size_t Length);
    void Wait();
    // Of everything handed over; nothing when it could not be computed, which matches no other
    // digest.
    std::optional<XXH128_hash_t> Final();

  private:
    void Work();

    XXH3_state_t* FState;
    std::mutex FLock;
    std::condition_variable FChanged;
    const char* FData = nullptr; // the block in hand; null when none
    size_t FLength = 0;
    bool FStop = false;
    std::thread FWorker;
};

// Whether two digests are both there and equal.
bool SameDigest(const std::optional<XXH128_hash_t>& One, const std::optional<XXH128_hash_t>& Other);

} // namespace pelto
