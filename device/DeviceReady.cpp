#include "device/DeviceReady.h"
#include "device/RapiFiles.h"
#include "foundation/FileUtils.h"

namespace pelto {
namespace {

constexpr const char* DeviceExecutable = "2577/MSOARIX.EXE";

} // namespace

bool IsReady(const TPeltoInfo& Device, bool Init) {
    if (Device.ConType() == ctAS)
        return RapiFileExists(DeviceExecutable, Init);
    return FileExistsNoCase(DrivePath("", Device.DriveLetter), DeviceExecutable);
}

} // namespace pelto
