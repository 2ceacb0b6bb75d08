#pragma once

#include <functional>

namespace pelto {

// Common base of the objects that are passed as the sender of an event.
class TObject {
  public:
    virtual ~TObject() = default;
};

// An event counts as assigned when it holds a callable; unassigned events are skipped.
using TNotifyEvent = std::function<void(TObject* Sender)>;

} // namespace pelto
