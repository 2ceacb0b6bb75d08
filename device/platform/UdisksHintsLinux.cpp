/*
 * Talks to udisks2 over the system bus. Questions about a device go through ObjectOf, which first
 * has Running connect and check for the daemon, then turns the kernel's name into a bus object.
 * MarkedSystem reads a property of that object, while Mount and Unmount share CallFilesystem. The
 * connection and the answer about the daemon are kept for the object's life.
 */
#include "device/platform/UdisksHints.h"

#include <cstdint>
#include <systemd/sd-bus.h>

namespace pelto::platform {
namespace {

constexpr const char* Service = "org.freedesktop.UDisks2";
// A daemon that hangs must not hold up the search for devices.
constexpr uint64_t CallTimeoutUs = 2'000'000;
// A mount may wait for the device; an unmount for its data to be written.
constexpr uint64_t MountTimeoutUs = 60'000'000;

// Releases the message and the error on every way out. Strings read from the message point into
// it, so copy them before the TReply goes.
struct TReply {
    sd_bus_message* Message = nullptr;
    sd_bus_error Error = SD_BUS_ERROR_NULL;
    ~TReply() {
        sd_bus_message_unref(Message);
        sd_bus_error_free(&Error);
    }
};

} // namespace

// sd-bus accepts null here, so an object that was never asked needs no special case.
TUdisksHints::~TUdisksHints() {
    sd_bus_flush_close_unref(FBus);
}

bool TUdisksHints::Running() {
    if (FAsked)
        return FRunning;
    // Set before the attempt, so a failed connection is remembered as "not running" and not tried
    // again.
    FAsked = true;
    if (sd_bus_open_system(&FBus) < 0) {
        FBus = nullptr;
        return false;
    }
    // The default for calls on this connection; CallFilesystem passes its own longer limit.
    sd_bus_set_method_call_timeout(FBus, CallTimeoutUs);
    // Asking the name itself would start the daemon where the bus can activate it.
    TReply reply;
    // sd-bus stores a boolean as an int; a bool would be too small for the read.
    int owned = 0;
    FRunning = sd_bus_call_method(FBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner", &reply.Error,
                                  &reply.Message, "s", Service) >= 0 &&
               sd_bus_message_read(reply.Message, "b", &owned) >= 0 && owned;
    return FRunning;
}

std::string TUdisksHints::ObjectOf(const std::string& Name) {
    if (Name.empty() || !Running())
        return {};
    TReply resolved;
    const std::string device = "/dev/" + Name;
    // The arguments are two dictionaries: one entry, path = /dev/Name, and then 0 entries for the
    // options.
    if (sd_bus_call_method(FBus, Service, "/org/freedesktop/UDisks2/Manager",
                           "org.freedesktop.UDisks2.Manager", "ResolveDevice", &resolved.Error,
                           &resolved.Message, "a{sv}a{sv}", 1, "path", "s", device.c_str(), 0) < 0)
        return {};
    const char* object = nullptr;
    // Takes the first object of the array. Reading an empty array returns 0, not an error, hence
    // "<= 0".
    if (sd_bus_message_enter_container(resolved.Message, 'a', "o") < 0 ||
        sd_bus_message_read(resolved.Message, "o", &object) <= 0 || !object)
        return {};
    return object;
}

bool TUdisksHints::MarkedSystem(const std::string& Name) {
    const std::string object = ObjectOf(Name);
    if (object.empty())
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int system = 0;
    const int got =
        sd_bus_get_property_trivial(FBus, Service, object.c_str(), "org.freedesktop.UDisks2.Block",
                                    "HintSystem", &error, 'b', &system);
    sd_bus_error_free(&error);
    return got >= 0 && system;
}

// Result chooses the kind of reply: Mount passes a string to receive the mount point, Unmount
// passes null and no text is read.
bool TUdisksHints::CallFilesystem(const std::string& Name, const char* Method,
                                  const std::string& Options, std::string* Result,
                                  std::string& Error) {
    const std::string object = ObjectOf(Name);
    if (object.empty()) {
        Error = std::string(UnknownDevice) + ": /dev/" + Name;
        return false;
    }
    sd_bus_message* call = nullptr;
    // Negative once a step has failed; the later steps are then skipped and the error is built in
    // one place below.
    int failed = sd_bus_message_new_method_call(FBus, &call, Service, object.c_str(),
                                                "org.freedesktop.UDisks2.Filesystem", Method);
    // Nobody sits at a station to answer a password prompt.
    if (failed >= 0 && Options.empty())
        failed = sd_bus_message_append(call, "a{sv}", 1, "auth.no_user_interaction", "b", 1);
    else if (failed >= 0)
        failed = sd_bus_message_append(call, "a{sv}", 2, "auth.no_user_interaction", "b", 1,
                                       "options", "s", Options.c_str());
    TReply reply;
    if (failed >= 0)
        failed = sd_bus_call(FBus, call, MountTimeoutUs, &reply.Error, &reply.Message);
    sd_bus_message_unref(call);
    if (failed < 0) {
        // A failure may leave name or message null, from which a std::string must not be built.
        Error = std::string(reply.Error.name ? reply.Error.name : "") + ": " +
                (reply.Error.message ? reply.Error.message : "the call failed");
        return false;
    }
    const char* text = nullptr;
    if (Result && (sd_bus_message_read(reply.Message, "s", &text) < 0 || !text)) {
        Error = "udisks2 answered without a mount point";
        return false;
    }
    // Copied while reply still holds the message that text points into.
    if (Result)
        *Result = text;
    return true;
}

std::string TUdisksHints::Mount(const std::string& Name, const std::string& Options,
                                std::string& Error) {
    std::string point;
    return CallFilesystem(Name, "Mount", Options, &point, Error) ? point : std::string();
}

// The empty options leave just the no-prompt entry in the call.
bool TUdisksHints::Unmount(const std::string& Name, std::string& Error) {
    return CallFilesystem(Name, "Unmount", {}, nullptr, Error);
}

} // namespace pelto::platform
