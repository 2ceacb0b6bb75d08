#pragma once

#include <string>
#include <sys/types.h>

namespace pelto::test {

// A D-Bus session bus of the test's own (dbus-daemon with a configuration that starts no
// service on demand), named by DBUS_SESSION_BUS_ADDRESS while the object lives, so that the
// programs the test starts meet only what the test put on it. Typical use:
//
//   PrivateSessionBus bus(temp.Path());
//   ASSERT_TRUE(bus.Running());
class PrivateSessionBus {
  public:
    // Folder receives the configuration and the bus's socket.
    explicit PrivateSessionBus(const std::string& Folder);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    static bool Available();
    bool Running() const { return !FAddress.empty(); }
    const std::string& Address() const { return FAddress; }

  private:
    pid_t FPid = -1;
    std::string FAddress;
};

} // namespace pelto::test
