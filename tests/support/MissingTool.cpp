#include "tests/support/MissingTool.h"

#include <cstdlib>
#include <cstring>

namespace pelto::test {

bool ToolsRequired() {
    const char* value = std::getenv("PELTO_REQUIRE_TOOLS");
    return value && std::strcmp(value, "1") == 0;
}

::testing::TestPartResult::Type CannotRunResult(bool ToolMissing) {
    return ToolMissing && ToolsRequired() ? ::testing::TestPartResult::kFatalFailure
                                          : ::testing::TestPartResult::kSkip;
}

const char* CannotRunNote(bool ToolMissing) {
    return ToolMissing && ToolsRequired()
               ? "A tool that scripts/install-deps.sh installs is missing "
                 "(PELTO_REQUIRE_TOOLS=1): "
               : "";
}

} // namespace pelto::test
