// The package installer over PackageKit's D-Bus interface on the system bus (sd-bus), so
// that the windowed program and pelto-cli ask the same way and the core stays free of Qt.
#include "update/selfupdate/PackageInstaller.h"

#include "foundation/Format.h"
#include "foundation/PrintableText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <systemd/sd-bus.h>
#include <vector>

namespace pelto {
namespace {

constexpr char Service[] = "org.freedesktop.PackageKit";
constexpr char TransactionInterface[] = "org.freedesktop.PackageKit.Transaction";

// PackageKit's enumerations, as its interface defines them; bitfields are 1 << value.
constexpr uint64_t FilterNone = uint64_t{1} << 1;
constexpr uint64_t FlagOnlyTrusted = uint64_t{1} << 1;
constexpr uint32_t ExitSuccess = 1;
constexpr uint32_t ExitCancelled = 3;
constexpr uint32_t PercentUnknown = 101;

// A step's status word, for the progress report.
std::string StatusName(uint32_t Status) {
    // Indexed by the status number, so the order must not change. Several numbers share the word
    // "download".
    static const char* const names[] = {
        "unknown",   "wait",        "setup",       "running",     "query",      "info",
        "remove",    "refresh",     "download",    "install",     "update",     "cleanup",
        "obsolete",  "dep-resolve", "sig-check",   "test-commit", "commit",     "request",
        "finished",  "cancel",      "download",    "download",    "download",   "download",
        "download",  "download",    "repackaging", "download",    "generate",   "wait-lock",
        "wait-auth", "scan",        "check-exec",  "check-libs",  "copy-files", "run-hook"};
    return Status < std::size(names) ? names[Status] : "unknown";
}

// The package manager's details, on one line: apt's errors ("E: ...") when there are any,
// without the warnings around them.
std::string ErrorLines(std::string_view Details) {
    // Views into Details, valid only while the caller's text lives; the joined text is a copy. "W:
    // old\nE: no space\nE: locked" gives "no space locked".
    std::vector<std::string_view> lines, errors;
    while (!Details.empty()) {
        // Without a further line break, end is the whole remaining length; the min below then
        // keeps remove_prefix within the text.
        const size_t end = std::min(Details.find('\n'), Details.size());
        if (const std::string_view line = Details.substr(0, end); !line.empty()) {
            lines.push_back(line);
            if (line.starts_with("E: "))
                errors.push_back(line.substr(3));
        }
        Details.remove_prefix(std::min(end + 1, Details.size()));
    }
    std::string text;
    for (std::string_view line : errors.empty() ? lines : errors)
        text += (text.empty() ? "" : " ") + std::string(line);
    return PrintableText(text);
}

// Flushes before closing, so that messages still queued are sent.
struct TBusDeleter {
    void operator()(sd_bus* Bus) const { sd_bus_flush_close_unref(Bus); }
};
using TBus = std::unique_ptr<sd_bus, TBusDeleter>;

// Code is a negative errno, as sd-bus returns it; it is used only when the bus delivered no error
// of its own.
std::string BusError(const sd_bus_error& Error, int Code) {
    if (sd_bus_error_is_set(&Error))
        return PrintableText(Error.message ? Error.message : Error.name);
    return std::strerror(-Code);
}

// What one transaction reported through its signals.
struct TTransaction {
    // Ends Run's loop, and says nothing about success: that takes Exit as well.
    bool Finished = false;
    // 0 is neither success nor cancelled, so a transaction that ends without a readable result
    // counts as failed.
    uint32_t Exit = 0;
    std::string Error;
    std::vector<std::string> Packages; // package ids
    // -1 while the percentage is unknown.
    int Percent = -1;
    std::string Status;
    // Points at the caller's function, which must outlive the transaction's signals.
    const IPackageInstaller::TOnProgress* OnProgress = nullptr;
};

void Progress(TTransaction& T) {
    if (T.OnProgress && *T.OnProgress)
        (*T.OnProgress)(T.Percent, T.Status);
}

// Called from sd_bus_process within Run, with that call's TTransaction as Data. Returning 0 lets
// other handlers see the message too.
int TransactionSignal(sd_bus_message* Message, void* Data, sd_bus_error*) {
    auto& t = *static_cast<TTransaction*>(Data);
    const char* member = sd_bus_message_get_member(Message);
    if (!member)
        return 0;
    if (std::strcmp(member, "Package") == 0) {
        uint32_t info = 0;
        const char* id = nullptr;
        const char* summary = nullptr;
        // The id belongs to the message and goes with it, so it is copied.
        if (sd_bus_message_read(Message, "uss", &info, &id, &summary) >= 0 && id)
            t.Packages.emplace_back(id);
    } else if (std::strcmp(member, "ErrorCode") == 0) {
        uint32_t code = 0;
        const char* details = nullptr;
        if (sd_bus_message_read(Message, "us", &code, &details) >= 0 && details) {
            if (!t.Error.empty())
                t.Error += "; ";
            t.Error += ErrorLines(details);
        }
    } else if (std::strcmp(member, "Finished") == 0) {
        uint32_t runtime = 0;
        // Even an unreadable "Finished" ends the transaction, as a failure, rather than leaving
        // Run waiting.
        if (sd_bus_message_read(Message, "uu", &t.Exit, &runtime) < 0)
            t.Exit = 0;
        t.Finished = true;
    } else if (std::strcmp(member, "Destroy") == 0) {
        // The transaction object is gone and no more signals will come. After a "Finished" this
        // changes nothing, since Exit keeps its value.
        t.Finished = true;
    }
    return 0;
}

// PropertiesChanged of the transaction: its percentage and status.
int PropertiesSignal(sd_bus_message* Message, void* Data, sd_bus_error*) {
    auto& t = *static_cast<TTransaction*>(Data);
    const char* interface = nullptr;
    // The interface name is read only to get past it to the dictionary of changed properties.
    if (sd_bus_message_read(Message, "s", &interface) < 0 ||
        sd_bus_message_enter_container(Message, 'a', "{sv}") < 0)
        return 0;
    bool changed = false;
    // Each entry must be read or skipped completely before its container can be left, hence the
    // skip for properties of no interest.
    while (sd_bus_message_enter_container(Message, 'e', "sv") > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read(Message, "s", &name) < 0)
            return 0;
        uint32_t value = 0;
        if ((std::strcmp(name, "Percentage") == 0 || std::strcmp(name, "Status") == 0) &&
            sd_bus_message_read(Message, "v", "u", &value) >= 0) {
            // Only "Percentage" and "Status" get here, so the first letter tells them apart. A
            // percentage of 45 stays 45; 101 becomes -1.
            if (name[0] == 'P')
                t.Percent = value >= PercentUnknown ? -1 : static_cast<int>(value);
            else
                t.Status = StatusName(value);
            changed = true;
        } else if (sd_bus_message_skip(Message, "v") < 0) {
            return 0;
        }
        sd_bus_message_exit_container(Message);
    }
    // One report for the whole message, so a percentage and status that change together arrive
    // together.
    if (changed)
        Progress(t);
    return 0;
}

// Each public operation but Cancel opens a bus connection of its own and closes it on return; only
// the two members at the end outlast a call.
class TPackageKitInstaller : public IPackageInstaller {
  public:
    bool Available(std::string& Reason) override {
        TBus bus = Open(Reason);
        if (!bus)
            return false;
        if (HasService(bus.get()))
            return true;
        Reason = "PackageKit does not run on the system bus";
        return false;
    }

    bool InstallNewest(const std::string& Package, bool Interactive, const TOnProgress& OnProgress,
                       std::string& Error) override {
        // Cancel concerns the call in progress; a request left from an earlier one must not stop
        // this one.
        FCancel = false;
        FInteractive = Interactive;
        TBus bus = Open(Error);
        if (!bus)
            return false;
        // A source that failed to refresh (a bad signature, say) is reported, not fatal:
        // what it offered before, or nothing, is all the next step sees.
        TTransaction refresh;
        std::string refreshError;
        // The result is ignored and the error kept aside for the message below. The argument 0 is
        // "force": a cache that is still current need not be loaded again.
        Run(bus.get(), refresh, OnProgress, refreshError, "RefreshCache",
            [](sd_bus_message* M) { return sd_bus_message_append(M, "b", 0); });
        // As the refresh's result is not looked at, a cancel during it has to be noticed here, or
        // the next step would start.
        if (FCancel) {
            Error = "cancelled";
            return false;
        }
        TTransaction updates;
        if (!Run(bus.get(), updates, OnProgress, Error, "GetUpdates",
                 [](sd_bus_message* M) { return sd_bus_message_append(M, "t", FilterNone); }))
            return false;
        // Package ids read "name;version;arch;data". Matching up to the semicolon keeps "pelto"
        // from matching "pelto-cli;2.0;...". If several match, the last one listed is taken.
        std::string id;
        for (const std::string& candidate : updates.Packages)
            if (candidate.starts_with(Package + ";"))
                id = candidate;
        if (id.empty()) {
            Error = "no newer " + Package + " in the configured repositories";
            // A failed refresh may be why nothing newer is seen, so its reason goes along.
            if (!refreshError.empty())
                Error += " (" + refreshError + ")";
            return false;
        }
        TTransaction install;
        // "tas" is the flags followed by an array of strings, given as its count, 1, and the one
        // id. With FlagOnlyTrusted PackageKit refuses a package whose signature it cannot verify.
        return Run(bus.get(), install, OnProgress, Error, "UpdatePackages", [&](sd_bus_message* M) {
            return sd_bus_message_append(M, "tas", FlagOnlyTrusted, 1, id.c_str());
        });
    }

    // Only sets the flag; Run sends the request itself, because an sd-bus connection must not be
    // used by two threads at once.
    void Cancel() override { FCancel = true; }

  private:
    static TBus Open(std::string& Error) {
        sd_bus* bus = nullptr;
        const int r = sd_bus_open_system(&bus);
        if (r < 0) {
            Error = Format("PackageKit cannot be reached: no system bus (%s)", std::strerror(-r));
            return {};
        }
        return TBus(bus);
    }

    // Whether PackageKit runs, or the bus can start it.
    static bool HasService(sd_bus* Bus) {
        // The first list holds running services, the second those the bus can start on demand. If
        // one call fails, the other still decides.
        for (const char* method : {"ListNames", "ListActivatableNames"}) {
            sd_bus_error error = SD_BUS_ERROR_NULL;
            sd_bus_message* reply = nullptr;
            const int r = sd_bus_call_method(Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", method, &error, &reply, "");
            sd_bus_error_free(&error);
            if (r < 0)
                continue;
            char** names = nullptr;
            bool found = false;
            if (sd_bus_message_read_strv(reply, &names) >= 0 && names) {
                // Goes on after a match, because every string of the list has to be freed as well
                // as the list.
                for (char** name = names; *name; ++name) {
                    found = found || std::strcmp(*name, Service) == 0;
                    free(*name);
                }
                free(names);
            }
            sd_bus_message_unref(reply);
            if (found)
                return true;
        }
        return false;
    }

    // One transaction: creates it, calls Method with Arguments, serves its signals until it
    // has finished. True when it ended in success.
    using TAppend = std::function<int(sd_bus_message*)>;

    bool Run(sd_bus* Bus, TTransaction& T, const TOnProgress& OnProgress, std::string& Error,
             const char* Method, const TAppend& Append) {
        // T is also the signal handlers' data, so it must stay in place until the slots are
        // released at the end.
        T.OnProgress = &OnProgress;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = sd_bus_call_method(Bus, Service, "/org/freedesktop/PackageKit", Service,
                                   "CreateTransaction", &error, &reply, "");
        const char* path = nullptr;
        if (r >= 0)
            r = sd_bus_message_read(reply, "o", &path);
        if (r < 0 || !path) {
            Error = "PackageKit does not answer: " + BusError(error, r);
            sd_bus_error_free(&error);
            sd_bus_message_unref(reply);
            return false;
        }
        // The path lies inside the reply, so it is copied before the reply is released.
        const std::string transaction = path;
        sd_bus_message_unref(reply);

        sd_bus_slot* signals = nullptr;
        sd_bus_slot* properties = nullptr;
        // Both subscriptions come before the method is called; a quick transaction could otherwise
        // finish unheard and the loop below would wait for its end in vain.
        sd_bus_match_signal(Bus, &signals, Service, transaction.c_str(), TransactionInterface,
                            nullptr, TransactionSignal, &T);
        sd_bus_match_signal(Bus, &properties, Service, transaction.c_str(),
                            "org.freedesktop.DBus.Properties", "PropertiesChanged",
                            PropertiesSignal, &T);
        // Interactive: a desktop's polkit agent may ask the user for a password.
        sd_bus_call_method(
            Bus, Service, transaction.c_str(), TransactionInterface, "SetHints", nullptr, nullptr,
            "as", 2, FInteractive ? "interactive=true" : "interactive=false", "locale=C.UTF-8");
        sd_bus_message* call = nullptr;
        r = sd_bus_message_new_method_call(Bus, &call, Service, transaction.c_str(),
                                           TransactionInterface, Method);
        // Each step runs only if the one before succeeded, so r holds the first failure.
        if (r >= 0)
            r = Append(call);
        // The method returns at once; the end comes as a signal.
        if (r >= 0)
            r = sd_bus_call(Bus, call, 0, &error, nullptr);
        sd_bus_message_unref(call);
        if (r < 0) {
            Error = Format("PackageKit refused %s: %s", Method, BusError(error, r));
            sd_bus_error_free(&error);
        } else {
            bool cancelled = false;
            while (!T.Finished) {
                // Sent once, and the loop goes on: PackageKit decides how the transaction ends,
                // and one that completes all the same is reported as a success.
                if (FCancel && !cancelled) {
                    cancelled = true;
                    sd_bus_call_method(Bus, Service, transaction.c_str(), TransactionInterface,
                                       "Cancel", nullptr, nullptr, "");
                }
                // Handles at most one message a call and runs the signal handlers. Waiting is
                // right only at 0, when nothing is left to handle; the wait of 200000 microseconds
                // bounds how long a cancel goes unnoticed.
                r = sd_bus_process(Bus, nullptr);
                if (r < 0)
                    break;
                if (r == 0)
                    sd_bus_wait(Bus, 200000);
            }
            // Only a failed sd_bus_process leaves the loop unfinished, so r holds its error here.
            if (!T.Finished)
                Error = Format("lost PackageKit (%s)", std::strerror(-r));
            else if (T.Exit == ExitCancelled)
                Error = "cancelled";
            else if (T.Exit != ExitSuccess)
                Error = T.Error.empty() ? Format("PackageKit's %s failed", Method) : T.Error;
        }
        // From here on no handler can reach T, which the caller may then destroy.
        sd_bus_slot_unref(signals);
        sd_bus_slot_unref(properties);
        return r >= 0 && T.Finished && T.Exit == ExitSuccess;
    }

    // Atomic, as Cancel may come from another thread while InstallNewest is busy.
    std::atomic<bool> FCancel{false};
    // Set at the start of InstallNewest and read by Run for each transaction's hints.
    bool FInteractive = false;
};

} // namespace

// Does not touch the bus; whether PackageKit can be reached shows only in Available or
// InstallNewest.
std::unique_ptr<IPackageInstaller> MakePackageInstaller() {
    return std::make_unique<TPackageKitInstaller>();
}

} // namespace pelto
