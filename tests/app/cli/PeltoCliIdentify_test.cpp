#include "tests/support/PeltoCliRun.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace pelto::test {
namespace {

struct IdentifyCase {
    const char* File; // below the build folder, or a file the test writes
    int Status;
    const char* Kind; // a line the report holds
};

class PeltoCliIdentifyTest : public ::testing::TestWithParam<IdentifyCase> {};

// The report of one executable, as support asks a user to run it.
TEST_P(PeltoCliIdentifyTest, ReportsTheVersionResource) {
    if (!PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli is not built";
    TempFolder home;
    std::string file = GetParam().File;
    if (file == "text") {
        file = home.WriteFile("notes.exe", "not an executable");
    } else {
        file = std::string(PELTO_BINARY_DIR) + "/" + file;
    }
    const CliResult result = RunPeltoCli("--identify " + file, home.Path(), "", "");
    EXPECT_EQ(result.Status, GetParam().Status) << result.Output << result.Errors;
    EXPECT_NE((result.Output + result.Errors).find(GetParam().Kind), std::string::npos)
        << result.Output << result.Errors;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PeltoCliIdentifyTest,
    ::testing::Values(IdentifyCase{"placeholder/mSoarix.exe", 0, "Kind:           Pelto\n"},
                      IdentifyCase{"placeholder/mSoarixPARA.exe", 0, "Kind:           Pelto 3"},
                      IdentifyCase{"placeholder/mSoarixIGC.exe", 0, "Kind:           Pelto IGC"},
                      IdentifyCase{"text", 1, "no usable version resource"}));

} // namespace
} // namespace pelto::test
