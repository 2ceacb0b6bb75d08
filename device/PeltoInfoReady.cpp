/*
 * Answers for a device object whether its executable is present, over the Remote API or on its
 * drive; Init matters only on ActiveSync.
 */
#include "device/RapiFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/PeltoInfo.h"

namespace pelto {
namespace {

constexpr const char* DeviceExecutable = "2577/MSOARIX.EXE";

} // namespace

bool TPeltoInfo::IsReady(bool Init) const {
    if (ConType() == ctAS)
        return RapiFileExists(DeviceExecutable, Init);
    return FileExistsNoCase(DrivePath("", DriveLetter), DeviceExecutable);
}

} // namespace pelto
