#include "device/platform/UdisksHints.h"

#include <cstdint>
#include <systemd/sd-bus.h>

namespace pelto::platform {
namespace {

constexpr const char* Service = "org.freedesktop.UDisks2";
// A daemon that hangs must not hold up the search for devices.
constexpr uint64_t CallTimeoutUs = 2'000'000;

struct TReply {
    sd_bus_message* Message = nullptr;
    sd_bus_error Error = SD_BUS_ERROR_NULL;
    ~TReply() {
        sd_bus_message_unref(Message);
        sd_bus_error_free(&Error);
    }
};

} // namespace

TUdisksHints::~TUdisksHints() {
    sd_bus_flush_close_unref(FBus);
}

bool TUdisksHints::Running() {
    if (FAsked)
        return FRunning;
    FAsked = true;
    if (sd_bus_open_system(&FBus) < 0) {
        FBus = nullptr;
        return false;
    }
    sd_bus_set_method_call_timeout(FBus, CallTimeoutUs);
    // Asking the name itself would start the daemon where the bus can activate it.
    TReply reply;
    int owned = 0;
    FRunning = sd_bus_call_method(FBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner", &reply.Error,
                                  &reply.Message, "s", Service) >= 0 &&
               sd_bus_message_read(reply.Message, "b", &owned) >= 0 && owned;
    return FRunning;
}

bool TUdisksHints::MarkedSystem(const std::string& Name) {
    if (Name.empty() || !Running())
        return false;
    TReply resolved;
    const std::string device = "/dev/" + Name;
    if (sd_bus_call_method(FBus, Service, "/org/freedesktop/UDisks2/Manager",
                           "org.freedesktop.UDisks2.Manager", "ResolveDevice", &resolved.Error,
                           &resolved.Message, "a{sv}a{sv}", 1, "path", "s", device.c_str(), 0) < 0)
        return false;
    const char* object = nullptr;
    if (sd_bus_message_enter_container(resolved.Message, 'a', "o") < 0 ||
        sd_bus_message_read(resolved.Message, "o", &object) <= 0 || !object)
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int system = 0;
    const int got = sd_bus_get_property_trivial(
        FBus, Service, object, "org.freedesktop.UDisks2.Block", "HintSystem", &error, 'b', &system);
    sd_bus_error_free(&error);
    return got >= 0 && system;
}

} // namespace pelto::platform
