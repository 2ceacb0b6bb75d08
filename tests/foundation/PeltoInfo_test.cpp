/*
 * Checks the device record TPeltoInfo: the names shown for it, the download folders derived from
 * its place, the states its update slots take and the lifetime of the update records attached to
 * it. A handler call moves one slot of UpdProgress to a new state and then runs Changed if it is
 * set. When a DispatcherThread is running, a worker's call hands both steps over to it and waits,
 * which the threading tests prove by recording the thread and by holding the dispatcher busy.
 * Tests that create folders work below a temporary home.
 */
#include "foundation/FileUtils.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PrintableText.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/WaitUntil.h"

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <utility>

namespace pelto {
namespace {

using test::DispatcherThread;

class PeltoInfoTest : public test::TempDataFolderTest {};

TEST(PeltoNamesTest, KindAndUpdateNames) {
    EXPECT_EQ(GetPeltoTypeName(otRegular), "Pelto");
    EXPECT_EQ(GetPeltoTypeName(otPara3), "Pelto 3");
    EXPECT_EQ(GetPeltoTypeName(otIGC), "Pelto IGC");
    EXPECT_EQ(GetPeltoTypeName(otUnknown), "");
    EXPECT_EQ(GetPeltoTypeName(static_cast<TPeltoType>(9)), "");
    // The caption has a text for the unknown kind, where the name is empty.
    EXPECT_EQ(GetPeltoTypeCaption(otUnknown), "Unknown");
    EXPECT_EQ(GetPeltoTypeCaption(otIGC), "Pelto IGC");
    EXPECT_EQ(GetUpdateTypeName(utVersion), "version");
    EXPECT_EQ(GetUpdateTypeName(utMaps), "maps");
    // Repair has a slot and a folder but no name of its own, so it gets the fallback text.
    EXPECT_EQ(GetUpdateTypeName(utRepair), "Unknown");
    EXPECT_EQ(GetUpdateTypeName(utAppVersion), "app update");
}

TEST(PeltoInfoModelTest, CreatedStateNamesAndEquality) {
    TPeltoInfo dev;
    EXPECT_EQ(dev.DriveLetter, "-");
    // The slots below DeviceUpdateCount start as up to date; repair and app update, checked after
    // the loop, start with no state.
    for (int i = 0; i < DeviceUpdateCount; ++i)
        EXPECT_EQ(dev.UpdProgress[i].State, usUpToDate);
    EXPECT_EQ(dev.UpdProgress[utRepair].State, usNone);
    EXPECT_EQ(dev.UpdProgress[utAppVersion].State, usNone);

    dev.SoftwareType = otPara3;
    dev.DriveLetter = "F";
    EXPECT_EQ(dev.GetName(), "Pelto 3 (F:\\)");
    EXPECT_EQ(dev.ConType(), ctUSB);
    dev.SoftwareType = otUnknown;
    // The name of an unknown kind is empty, but the space before the bracket stays.
    EXPECT_EQ(dev.GetName(), " (F:\\)");
    dev.DriveLetter = "/media/anna/PELTO";
    // A mount path is closed with a slash, where a drive letter gets a colon and a backslash.
    EXPECT_EQ(dev.GetName(), " (/media/anna/PELTO/)");

    TPeltoInfo as1, as2, other;
    as1.DriveLetter = "0";
    as1.SoftwareType = otRegular;
    as2.DriveLetter = "0";
    as2.SoftwareType = otIGC;
    // Kind and version differ from as1 while the drive is the same, so equality must go by the
    // drive alone.
    as2.SoftwareVersion = 9;
    other.DriveLetter = "/media/x";
    EXPECT_EQ(as1.GetName(), "Pelto (ActiveSync)");
    EXPECT_EQ(as1.ConType(), ctAS);
    EXPECT_TRUE(as1.Equals(&as2));
    EXPECT_FALSE(as1.Equals(&other));
}

TEST_F(PeltoInfoTest, DownloadFoldersAreCreatedPerKindAndPlace) {
    TPeltoInfo dev;
    dev.SoftwareType = otIGC;
    // The underscore in the label matters: slashes turn into '_', so a real '_' has to be written
    // as %5F to stay distinct.
    dev.DriveLetter = "/media/anna/PELTO_1";
    const std::string app = AppFolder();
    // Airspace, Flarm and Repair lie below a folder for the drive and Version below one for the
    // kind, while Maps and AppVersion depend on neither. The value 17 names no update and gives
    // the data folder itself with a closing slash.
    struct Case {
        TUpdateType type;
        std::string folder;
    } cases[] = {
        {utVersion, app + "/Version/Pelto IGC"},
        {utAirspace, app + "/media_anna_PELTO%5F1/Airspace"},
        {utFlarm, app + "/media_anna_PELTO%5F1/Flarm"},
        {utMaps, app + "/Maps"},
        {utRepair, app + "/media_anna_PELTO%5F1/Repair"},
        {utAppVersion, app + "/AppVersion"},
        {static_cast<TUpdateType>(17), app + "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dev.GetDownloadFolder(c.type), c.folder);
        // Asking for the path is enough to create the folder; nothing else in the test makes it.
        EXPECT_TRUE(std::filesystem::is_directory(c.folder)) << c.folder;
    }
    TPeltoInfo as;
    as.DriveLetter = "0";
    EXPECT_EQ(as.GetDownloadFolder(utAirspace), app + "/0/Airspace");
}

TEST(DriveFolderNameTest, UniqueAndSingleComponent) {
    EXPECT_EQ(DriveFolderName("/media/anna/PELTO"), "media_anna_PELTO");
    EXPECT_EQ(DriveFolderName("0"), "0");
    // A mount point /0 is no device on ActiveSync.
    EXPECT_NE(DriveFolderName("/0"), DriveFolderName("0"));
    // The escape that sets "/0" apart from "0" must not match a mount point whose name already
    // contains that escape as text.
    EXPECT_NE(DriveFolderName("/0"), DriveFolderName("/%30"));
    EXPECT_NE(DriveFolderName("/a_b"), DriveFolderName("/a/b"));
    // "/a_b" is written with %5F for its underscore, so a label that literally holds %5F needs
    // another name.
    EXPECT_NE(DriveFolderName("/a%5Fb"), DriveFolderName("/a_b"));
    for (const char* odd : {"/", "", "/..", ".."})
        EXPECT_EQ(DriveFolderName(odd).find('/'), std::string::npos) << odd;
    // As a folder name ".." would lead out of the data folder, and an empty one would put the
    // drive's files directly into it.
    EXPECT_NE(DriveFolderName("/.."), "..");
    EXPECT_NE(DriveFolderName(""), "");
}

// Whatever a card's label holds, its folder's name is one printable name of a size every
// file system takes, and two places never share one.
TEST(DriveFolderNameTest, PrintableAndShortWhateverTheLabel) {
    // At over 300 bytes the place is too long for one name. Its twin with a "y" added differs only
    // at the end, so simply cutting both would give them the same folder.
    const std::string longPlace = "/srv/" + std::string(300, 'x');
    const std::string odd[] = {"/media/u/\nPELTO_RESULT=ok",
                               "/media/u/A\tB\x1b[31m",
                               "/media/u/\xff\xfe",
                               "/media/u/P7\\",
                               longPlace,
                               longPlace + "y",
                               "/media/u/\xe2\x80\xae"};
    std::set<std::string> names;
    for (const std::string& place : odd) {
        const std::string name = DriveFolderName(place);
        // PrintableText returns its input unchanged only if there was nothing to replace.
        EXPECT_EQ(PrintableText(name), name) << place;
        EXPECT_EQ(name.find('/'), std::string::npos) << place;
        EXPECT_LE(name.size(), 255u) << place;
        names.insert(name);
    }
    // The set drops duplicates, so a smaller count means that two places share a name.
    EXPECT_EQ(names.size(), std::size(odd));
    // A control character is written as '%' and its hex code, 0A for the line feed, while a space
    // is kept as it is.
    EXPECT_EQ(DriveFolderName("/media/u/A\nB"), "media_u_A%0AB");
    EXPECT_EQ(DriveFolderName("/media/u/NO NAME"), "media_u_NO NAME");
}

#if defined(_WIN32)
// A folder named in PELTO_DRIVES is a Windows path: its colon and backslashes, and what else
// Windows refuses in a name, never reach the download folder's name, which can be made.
TEST(DriveFolderNameTest, WindowsPlacesGiveNamesWindowsTakes) {
    // Slash and backslash both become '_' and leading ones vanish, so \\server\share gives
    // server_share. Characters that Windows refuses become their hex codes, such as %2A for '*'.
    const struct {
        const char* Place;
        const char* Name;
    } cases[] = {
        {"E", "E"},
        {"C:\\Users\\J\xC3\xBCrgen\\Pelto", "C%3A_Users_J\xC3\xBCrgen_Pelto"},
        {"C:/Users/Pelto", "C%3A_Users_Pelto"},
        {"\\\\server\\share", "server_share"},
        {"C:\\a*b?c\"d<e>f|g", "C%3A_a%2Ab%3Fc%22d%3Ce%3Ef%7Cg"},
    };
    test::TempFolder temp;
    // Must be in place before GetDownloadFolder runs, since that call creates folders below the
    // app home.
    const test::ScopedAppHomes homes(temp.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Place);
        EXPECT_EQ(DriveFolderName(c.Place), c.Name);
        TPeltoInfo device;
        device.DriveLetter = c.Place;
        EXPECT_TRUE(ForceDirectories(device.GetDownloadFolder(utAirspace)));
    }
}
#endif

// No DispatcherThread is started here; the stores are visible as soon as each handler returns.
TEST(PeltoInfoModelTest, HandlersSetStates) {
    TPeltoInfo dev;
    dev.DownloadVersionProgress(nullptr, 40, 0.5, 1000);
    EXPECT_EQ(dev.UpdProgress[utVersion].State, usDownloading);
    EXPECT_EQ(dev.UpdProgress[utVersion].PercentDone, 40);
    EXPECT_DOUBLE_EQ(dev.UpdProgress[utVersion].TransferRate, 1000);
    dev.DownloadFlarmFinished(nullptr, true);
    EXPECT_EQ(dev.UpdProgress[utFlarm].State, usReady);
    dev.DownloadMapsFinished(nullptr, false);
    // A failed download leaves the slot available, not ready.
    EXPECT_EQ(dev.UpdProgress[utMaps].State, usAvailable);
    dev.UpdateProgress(nullptr, 7, utAirspace);
    EXPECT_EQ(dev.UpdProgress[utAirspace].State, usUpdating);

    struct Case {
        TUpdateType type;
        bool success;
        TUpdateState state;
    } cases[] = {{utVersion, true, usRebootNeeded},
                 {utMaps, true, usUpToDate},
                 {utAirspace, true, usUpToDate},
                 {utVersion, false, usAvailable},
                 {utFlarm, false, usAvailable}};
    for (const Case& c : cases) {
        // The cases share one record, so the failed version update also shows that usRebootNeeded
        // from the first case is overwritten.
        dev.UpdateFinished(nullptr, c.type, c.success);
        EXPECT_EQ(dev.UpdProgress[c.type].State, c.state);
    }
}

TEST(PeltoInfoModelTest, ChangedRunsOnTheDispatcherThreadAndBlocks) {
    DispatcherThread ui;
    TPeltoInfo dev;
    std::thread::id ranOn;
    TUpdateState seen = usNone;
    dev.Changed = [&](TObject* sender) {
        EXPECT_EQ(sender, &dev);
        ranOn = std::this_thread::get_id();
        // Read inside the callback to show that the new state is stored before Changed runs.
        seen = dev.UpdProgress[utMaps].State;
    };
    std::thread worker([&] { dev.DownloadMapsProgress(nullptr, 10, 0, 0); });
    worker.join();
    // The hand-over waited for Changed: its effects are visible once the worker returns.
    EXPECT_EQ(ranOn, ui.ThreadId());
    EXPECT_EQ(seen, usDownloading);

    // Called on the dispatcher thread itself, Changed runs at once.
    ui.RunAndWait([&] { dev.UpdateFinished(nullptr, utMaps, true); });
    // Waiting for a task queued behind itself would block the dispatcher for ever, so getting here
    // shows that the call ran directly.
    EXPECT_EQ(seen, usUpToDate);
}

// The window reads a device's fields at any time, so a worker's store must wait for the
// user-interface thread, with or without a Changed handler.
TEST(PeltoInfoModelTest, WorkerStoresHappenOnTheDispatcherThread) {
    const std::pair<const char*, std::function<void(TPeltoInfo&)>> handlers[] = {
        {"download progress", [](TPeltoInfo& d) { d.DownloadFlarmProgress(nullptr, 30, 1, 2); }},
        {"download finished", [](TPeltoInfo& d) { d.DownloadFlarmFinished(nullptr, true); }},
        {"update progress", [](TPeltoInfo& d) { d.UpdateProgress(nullptr, 30, utFlarm); }},
        {"update finished", [](TPeltoInfo& d) { d.UpdateFinished(nullptr, utFlarm, false); }},
    };
    DispatcherThread ui;
    for (const auto& [name, handler] : handlers) {
        SCOPED_TRACE(name);
        TPeltoInfo dev;
        // A starting value that none of the four handlers sets, so a change of it reveals the
        // store.
        dev.UpdProgress[utFlarm].State = usNone;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // Keeps the dispatcher busy until release is set. The task holds its own copy of the
        // shared future.
        ui.Post([released] { released.wait(); });
        // Taken after the blocking task was posted, so a higher count can only come from the
        // worker's hand-over.
        const size_t busy = ui.Posted();
        // Not [&]: clang 14 (clang-tidy) cannot capture a structured binding.
        std::thread worker([&dev, &run = handler] { run(dev); });
        // Its hand-over waits behind the busy task; the store must not have happened.
        EXPECT_TRUE(test::WaitUntil([&] { return ui.Posted() > busy; })) << "no hand-over";
        // An EXPECT, because leaving the test with the worker still joinable would terminate the
        // process.
        EXPECT_EQ(dev.UpdProgress[utFlarm].State, usNone);
        // Has to precede the join: the worker waits for the dispatcher, and the dispatcher waits
        // for this value.
        release.set_value();
        worker.join();
        EXPECT_NE(dev.UpdProgress[utFlarm].State, usNone);
    }
}

TEST(UpdateInfoRefCountTest, SharedRecordFreedWithLastDevice) {
    auto record = std::make_shared<TPeltoUpdateInfo>();
    // A weak pointer sees the record without keeping it alive.
    const std::weak_ptr<TPeltoUpdateInfo> watch = record;
    auto first = std::make_unique<TPeltoInfo>();
    auto second = std::make_unique<TPeltoInfo>();
    first->AttachUpdate(utVersion, record);
    // Moving gives up the test's own reference, so from here on only the two devices hold the
    // record.
    second->AttachUpdate(utVersion, std::move(record));
    first.reset();
    ASSERT_FALSE(watch.expired()); // still held by the second device
    EXPECT_EQ(second->Update[utVersion], watch.lock());
    second.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(UpdateInfoRefCountTest, UnattachedRecordIsFreedAtRelease) {
    // The temporary shared pointer is the only owner and is gone at the end of this statement.
    std::weak_ptr<TPeltoUpdateInfo> watch = std::make_shared<TPeltoUpdateInfo>();
    EXPECT_TRUE(watch.expired());
    auto held = std::make_shared<TPeltoUpdateInfo>();
    watch = held;
    TPeltoInfo dev;
    dev.AttachUpdate(utMaps, std::move(held));
    // The slot is now the only holder, since the test's pointer was moved into it.
    EXPECT_FALSE(watch.expired());
    // A record replaced in its slot goes with its last holder.
    dev.AttachUpdate(utMaps, std::make_shared<TPeltoUpdateInfo>());
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace pelto
