#include "Sessions.h"
#include "foundation/platform/HandOver.h"

#include "EmulatorConfig.h"
#include "LocalSystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pelto::rapiemu {
namespace {

// Result code of a request that has not completed yet.
constexpr int32_t Pending = static_cast<int32_t>(0x8000000Au);

// One connection request. Its event is closed by the CeRapiUninit that ends it; a delayed
// completion that arrives later finds it closed and does nothing.
struct TConnection {
    std::mutex Lock;
    RAPI_EVENT Event = RAPI_NO_EVENT;
    bool Closed = false;
    std::atomic<bool> Up{false};
    // The caller's record while the request waits for a device; it lives until CeRapiUninit.
    RAPIINIT* Record = nullptr;

    // A device came while the request waited.
    void Arrive() {
        std::lock_guard<std::mutex> lock(Lock);
        if (Closed)
            return;
        Record->hrRapiInit = RAPI_S_OK;
        pelto::platform::ReleaseHandOver(Record);
        Up = true;
        SignalConnectionEvent(Event);
    }

    void Complete(bool Success) {
        std::lock_guard<std::mutex> lock(Lock);
        if (Closed)
            return;
        Up = Success;
        SignalConnectionEvent(Event);
    }

    void Close() {
        std::lock_guard<std::mutex> lock(Lock);
        Closed = true;
        Up = false;
        CloseConnectionEvent(Event);
    }
};

// The requests of this thread, made on its first request; a thread that ends with requests
// open closes them. Plain per-thread storage: a DLL's thread-local objects with destructors
// are not safe to use with mingw-w64, and the end of a thread is told by the system's hook.
using TThreadConnections = std::vector<std::shared_ptr<TConnection>>;
thread_local TThreadConnections* GThreadConnections = nullptr;

void EndThread() {
    TThreadConnections* connections = GThreadConnections;
    GThreadConnections = nullptr;
    if (!connections)
        return;
    for (auto& connection : *connections)
        connection->Close();
    delete connections;
}

TThreadConnections& ThisThread() {
    if (!GThreadConnections) {
        GThreadConnections = new TThreadConnections;
        WhenThreadEnds(&EndThread);
    }
    return *GThreadConnections;
}

// Delayed completions that have come, whether or not their request was still open.
std::atomic<int> GLateCompletions{0};

// Requests of all threads that wait for a device.
std::mutex GWaitingLock;
std::vector<std::weak_ptr<TConnection>> GWaiting;

} // namespace

int32_t BeginConnection(RAPIINIT* Init) {
    if (!Init || Init->cbSize != sizeof(RAPIINIT))
        return RAPI_E_INVALIDARG;
    Init->heRapiInit = RAPI_NO_EVENT;
    const TEmulatorConfig config = ReadConfig();
    if (config.RefuseNow)
        return RAPI_E_FAIL;
    auto connection = std::make_shared<TConnection>();
    connection->Event = MakeConnectionEvent();
    if (connection->Event == RAPI_NO_EVENT)
        return RAPI_E_FAIL;
    const bool nested = HasSession();
    ThisThread().push_back(connection);
    Init->heRapiInit = connection->Event;
    Init->hrRapiInit = Pending;
    if (nested) {
        Init->hrRapiInit = RAPI_S_OK;
        connection->Complete(true);
        return RAPI_S_OK;
    }
    // Without a device the request stays pending until it is withdrawn or a device arrives.
    if (config.Root.empty() || LocalKindOf(config.Root) == TLocalKind::None) {
        connection->Record = Init;
        std::lock_guard<std::mutex> lock(GWaitingLock);
        std::erase_if(GWaiting, [](const std::weak_ptr<TConnection>& c) { return c.expired(); });
        GWaiting.push_back(connection);
        return RAPI_S_OK;
    }
    // The result is written now, while the caller's record is certainly alive; only the
    // event comes later.
    const bool success = !config.RefuseLate;
    Init->hrRapiInit = success ? RAPI_S_OK : RAPI_E_FAIL;
    if (config.ConnectDelayMs <= 0) {
        connection->Complete(success);
    } else {
        std::thread([connection, success, delay = config.ConnectDelayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            connection->Complete(success);
            ++GLateCompletions;
        }).detach();
    }
    return RAPI_S_OK;
}

int32_t EndConnection() {
    TThreadConnections& connections = ThisThread();
    if (connections.empty())
        return RAPI_E_FAIL;
    connections.back()->Close();
    connections.pop_back();
    return RAPI_S_OK;
}

bool HasSession() {
    const TThreadConnections& connections = ThisThread();
    return std::any_of(connections.begin(), connections.end(),
                       [](const std::shared_ptr<TConnection>& c) { return c->Up.load(); });
}

int DeviceArrived() {
    std::vector<std::weak_ptr<TConnection>> waiting;
    {
        std::lock_guard<std::mutex> lock(GWaitingLock);
        waiting.swap(GWaiting);
    }
    int count = 0;
    for (const auto& entry : waiting)
        if (const auto connection = entry.lock()) {
            connection->Arrive();
            ++count;
        }
    return count;
}

int LateCompletions() {
    return GLateCompletions.load();
}

int SessionDepth() {
    return static_cast<int>(ThisThread().size());
}

} // namespace pelto::rapiemu
