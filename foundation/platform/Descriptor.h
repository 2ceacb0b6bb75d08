#pragma once

#include <unistd.h>

#include <utility>

namespace pelto {

// A file descriptor closed on every way out; -1 holds none.
class TDescriptor {
  public:
    TDescriptor() = default;
    explicit TDescriptor(int Descriptor) : Fd(Descriptor) {}
    TDescriptor(TDescriptor&& Other) noexcept : Fd(std::exchange(Other.Fd, -1)) {}
    TDescriptor& operator=(TDescriptor&& Other) noexcept {
        if (this != &Other) {
            Close();
            Fd = std::exchange(Other.Fd, -1);
        }
        return *this;
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    ~TDescriptor() { Close(); }

    // Hands the descriptor over to the caller, who closes it.
    int Release() { return std::exchange(Fd, -1); }

    int Fd = -1;

  private:
    void Close() {
        if (Fd >= 0)
            ::close(Fd);
    }
};

} // namespace pelto
