#include "foundation/FileUtils.h"
#include "foundation/PeltoInfo.h"

namespace pelto {

bool TPeltoInfo::IsReady(bool /*Init*/) const {
    if (ConType() == ctAS)
        return false;
    return FileExistsNoCase(DrivePath("", DriveLetter), "2577/MSOARIX.EXE");
}

} // namespace pelto
