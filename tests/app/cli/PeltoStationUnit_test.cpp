// The station's systemd unit, as the package installs it, checked by systemd's own tools.
#include "tests/support/CliProcess.h"
#include "tests/support/MissingTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <regex>

namespace pelto {
namespace {

class PeltoStationUnitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::RunTool("systemd-analyze --version").Ok())
            PELTO_SKIP_MISSING_TOOL() << "systemd-analyze cannot run here";
        std::string unit = test::ReadFile(std::string(PELTO_TEST_DATA_DIR) +
                                          "/../../app/station/pelto-station.service.in");
        ASSERT_FALSE(unit.empty());
        // Verified against the program of this build, where the package puts its own.
        const std::string placeholder = "@PELTO_CLI@";
        unit.replace(unit.find(placeholder), placeholder.size(), test::CliProcess::Program());
        FUnit = FTemp.WriteFile("pelto-station.service", unit);
    }

    test::TempFolder FTemp;
    std::string FUnit;
};

TEST_F(PeltoStationUnitTest, VerifiesClean) {
    // Its manual page is installed with the package, not here.
    const test::ToolResult result = test::RunTool("systemd-analyze verify --man=no " + FUnit);
    EXPECT_TRUE(result.Ok()) << result.Output;
    EXPECT_EQ(result.Output, "") << result.Output;
}

TEST_F(PeltoStationUnitTest, HardeningScoreStaysLow) {
    const test::ToolResult result =
        test::RunTool("systemd-analyze security --offline=true --no-pager " + FUnit + " 2>&1");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.Output, match,
                                  std::regex("Overall exposure level for [^:]*: ([0-9.]+)")))
        << result.Output;
    const double exposure = std::strtod(match[1].str().c_str(), nullptr);
    std::cout << "systemd-analyze security: exposure " << exposure << " (0 best, 10 worst)\n";
    RecordProperty("exposure", match[1].str());
    // Mounting cards needs CAP_SYS_ADMIN and the mount calls; everything else is shut.
    EXPECT_LE(exposure, 3.0) << result.Output;
}

} // namespace
} // namespace pelto
