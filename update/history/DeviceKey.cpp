#include "update/history/DeviceKey.h"

#include "foundation/PeltoInfo.h"
#include "update/platform/FileSystemKey.h"

namespace pelto {

std::string DeviceKeyOf(const std::string& Place) {
    if (Place != "0") {
        // The identifier comes from the card (udev reads it there): made safe like a place.
        const std::string identifier = platform::FileSystemIdentifierAt(Place);
        if (!identifier.empty())
            return "fs-" + DriveFolderName(identifier);
    }
    return "folder-" + DriveFolderName(Place);
}

} // namespace pelto
