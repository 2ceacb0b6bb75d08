#pragma once

#include "device/DeviceStorage.h"

#include <memory>

namespace pelto {

class TUpdateKeeper;

// A drive's storage that shows the keeper every file before it is replaced or deleted, and
// every file written: the update procedures keep the previous content without knowing it.
// Serves one thread, as the storage it wraps.
std::unique_ptr<TDeviceStorage> KeepingStorage(std::unique_ptr<TDeviceStorage> Inner,
                                               TUpdateKeeper& Keeper);

} // namespace pelto
