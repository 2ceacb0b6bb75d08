// Writes to a drive through its storage, onto a small tmpfs: what a failed write says.
#include "device/DeviceStorage.h"
#include "tests/support/SmallTmpfsDrive.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelto {
namespace {

// The update thread acts on the code: a card without room ends an update that a file the
// medium refused for another reason, or a source of this computer, would not.
TEST(DriveStorageTest, AFailedWriteSaysWhy) {
    test::SmallTmpfsDrive drive;
    if (!drive.Mounted())
        GTEST_SKIP() << drive.SkipReason();
    drive.WriteFile("Maps/Europe.cit", "old europe");
    const test::TempFolder local;
    const std::string source = local.WriteFile("Europe.cit", std::string(64 << 10, 'e'));
    const std::string missing = local.Path() + "/missing.cit";
    const std::unique_ptr<TDeviceStorage> storage = OpenDriveStorage(drive.Path());
    const TTerminatedQueryEvent stop = [](TObject*, bool& Terminated) { Terminated = true; };
    using TWrite = std::function<TStatus(const std::string& Source, const std::string& Target)>;
    const TWrite withProgress = [&](const std::string& Source, const std::string& Target) {
        return storage->CopyFrom(Source, Target, {}, {});
    };
    const TWrite plain = [&](const std::string& Source, const std::string& Target) {
        return storage->CopyFromPlain(Source, Target);
    };
    const TWrite stopped = [&](const std::string& Source, const std::string& Target) {
        return storage->CopyFrom(Source, Target, {}, stop);
    };
    const struct {
        const char* Name;
        TWrite Write;
        bool Full;
        std::string Source;
        const char* Target;
        EFailure Code;
        const char* Reason;
    } cases[] = {
        {"full, with progress", withProgress, true, source, "Maps/Europe.cit", EFailure::DeviceFull,
         "No space left on device"},
        {"full, plain", plain, true, source, "Maps/Europe.cit", EFailure::DeviceFull,
         "No space left on device"},
        {"no source", withProgress, false, missing, "Maps/Europe.cit", EFailure::LocalFile,
         "missing.cit"},
        {"no source, plain", plain, false, missing, "Maps/Europe.cit", EFailure::LocalFile,
         "missing.cit"},
        {"no folder", plain, false, source, "Gone/Europe.cit", EFailure::DeviceWrite,
         "Gone/Europe.cit"},
        {"stopped", stopped, false, source, "Maps/Europe.cit", EFailure::Cancelled, "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(drive.Path() + "/filler.bin");
        if (c.Full)
            drive.LeaveFree(8 << 10);
        const auto before = drive.Contents();
        const TStatus written = c.Write(c.Source, c.Target);
        ASSERT_FALSE(written);
        EXPECT_EQ(FailureName(written.Code()), std::string(FailureName(c.Code)));
        EXPECT_NE(written.Reason().find(c.Reason), std::string::npos) << written.Reason();
        EXPECT_EQ(drive.Contents(), before);
    }
    // The space check before a write says the same of a card it knows to be too small.
    drive.LeaveFree(0);
    const TStatus fits = storage->Fits("Maps", [&] {
        return std::vector<TDeviceWrite>{{source, "Maps/Africa.cit", {}}};
    });
    ASSERT_FALSE(fits);
    EXPECT_EQ(FailureName(fits.Code()), std::string(FailureName(EFailure::DeviceFull)));
}

} // namespace
} // namespace pelto
