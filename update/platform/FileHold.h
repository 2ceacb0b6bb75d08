#pragma once

#include <cstdint>
#include <string>

namespace pelto::platform {

// An exclusive hold on a file that every process of this computer honours (an advisory
// lock), for as long as this object keeps it. Another program that writes the same file
// under the same rule learns that it is taken instead of writing into it too.
class TFileHold {
  public:
    TFileHold() = default;
    ~TFileHold() { Release(); }
    TFileHold(const TFileHold&) = delete;
    TFileHold& operator=(const TFileHold&) = delete;

    // Takes the hold on the file at Path, made empty when missing, without waiting. False
    // when another holds it, or when Path is no plain file of ours (a link, a folder) or
    // cannot be made. The hold is on the file that Path names when the call returns: a
    // holder that renamed it away meanwhile is not mistaken for it.
    bool TryTake(const std::string& Path);
    void Release() noexcept;
    bool Held() const { return FHandle >= 0; }

  private:
    intptr_t FHandle = -1; // the system's handle of the held file; -1: none
};

} // namespace pelto::platform
