// A card whose power goes during an update, at any of the changes the update makes to it:
// the built pelto-cli updates a card that journals every change and can lose its power after
// any of them; what the card then holds must be whole (each file of the update's set old or
// new, nothing half-written under a final name, no file of a set missing), and the next run,
// on a card with its power back, must finish the job.
#include "device/DeviceContent.h"
#include "device/drive/DeviceFileWriter.h"
#include "foundation/FileUtils.h"
#include "tests/support/CutDrive.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "update/catalogues/MapCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pelto::test {
namespace {

namespace fs = std::filesystem;

const std::string AirspaceFolderName = "Airfields and Airspace/Soarix Cloud/";

// One file of an update's set: what the card held before under Before (absent when none)
// and, under After, the file of the served content that the update puts there (absent when
// the update deletes the file). Where both name the same path the update replaces it.
struct SetFile {
    std::optional<std::pair<std::string, std::string>> Before;
    std::optional<std::pair<std::string, std::string>> After;
};

struct UpdateKind {
    const char* Name;
    const char* Argument;
    char SoftwareMajor;
    std::vector<SetFile> Set;
};

void PrintTo(const UpdateKind& Kind, std::ostream* Out) {
    *Out << Kind.Name;
}

std::vector<UpdateKind> Kinds() {
    std::vector<UpdateKind> kinds;
    kinds.push_back({"software",
                     "--update=software",
                     '1',
                     {{{{"UpdatePelto.exe", "an older installer"}},
                       {{"UpdatePelto.exe", "pelto/UpdatePelto.exe"}}}}});
    // Two regions replaced by newer files, one new region.
    kinds.push_back(
        {"airspace",
         "--update=airspace",
         '1',
         {{{{AirspaceFolderName + "Alps_2024-05-15.cub", "older alps"}},
           {{AirspaceFolderName + "Alps_2024-06-01.cub", "airspace/Alps_2024-06-01.cub"}}},
          {{{AirspaceFolderName + "Germany_2023-06-01.cub", "older germany"}},
           {{AirspaceFolderName + "Germany_2024-06-01.cub", "airspace/Germany_2024-06-01.cub"}}},
          {std::nullopt,
           {{AirspaceFolderName + "Finland_2024-04-20.cub", "airspace/Finland_2024-04-20.cub"}}}}});
    kinds.push_back({"flarmnet",
                     "--update=flarm",
                     '1',
                     {{{{"Radar/20130515.fln", "older flarmnet"}},
                       {{"Radar/20240601.fln", "files/20240601.fln"}}},
                      {{{"Radar/20120101.fln", "oldest flarmnet"}}, std::nullopt}}});
    // Europe replaced, Africa added, which completes the pair that the combined file in the
    // root stood for; a map outside the standard set goes.
    kinds.push_back({"maps",
                     "--update=maps",
                     '6',
                     {{{{"Maps/Europe.cit", "an older Europe"}},
                       {{"Maps/Europe.cit", "cit/Pelto6/Europe.cit"}}},
                      {std::nullopt, {{"Maps/Africa.cit", "cit/Pelto6/Africa.cit"}}},
                      {{{"europe_africa.cit", "the older combined map"}}, std::nullopt},
                      {{{"Maps/Scandinavia.cit", "a map no longer published"}}, std::nullopt}}});
    return kinds;
}

// The demo content with the files of the sets made large enough to take several writes each,
// so that a cut can fall inside a file.
void WriteServedContent(const std::string& Content) {
    fs::copy(VendorServer::DemoContentFolder(), Content, fs::copy_options::recursive);
    std::mt19937 random(41);
    auto enlarge = [&](const std::string& Relative, size_t Size) {
        std::string bytes(Size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        std::ofstream(Content + "/" + Relative, std::ios::binary | std::ios::trunc) << bytes;
    };
    enlarge("pelto/UpdatePelto.exe", 1 << 20);
    enlarge("airspace/Alps_2024-06-01.cub", 300 << 10);
    enlarge("files/20240601.fln", 300 << 10);
    enlarge("cit/Pelto6/Europe.cit", 600 << 10);
}

// Every file below Folder with its content, by path relative to it.
std::map<std::string, std::string> Contents(const std::string& Folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        if (entry.is_regular_file())
            contents[fs::relative(entry.path(), Folder).string()] = ReadFile(entry.path());
    return contents;
}

bool IsTemporary(const std::string& Path) {
    return Path.ends_with(PartialFileSuffix);
}

// The card before the update: a Pelto with the set's older files and, for maps, every
// standard map that the update does not touch as published.
void WriteCardBefore(const UpdateKind& Kind, const std::string& Content, const std::string& Card) {
    PeltoDriveFolder pelto;
    pelto.Install(otRegular);
    pelto.SetMajorVersion(Kind.SoftwareMajor);
    if (Kind.Name == std::string("maps"))
        for (const std::string& map : GetLatestMaps())
            pelto.WriteFile("Maps/" + map, ReadFile(Content + "/cit/Pelto6/" + map));
    for (const SetFile& file : Kind.Set) {
        if (file.After)
            fs::remove(pelto.Path() + "/" + file.After->first);
        if (file.Before)
            pelto.WriteFile(file.Before->first, file.Before->second);
    }
    fs::remove_all(Card);
    fs::copy(pelto.Path(), Card, fs::copy_options::recursive);
}

// What is wrong with what a card holds after Kind's update was cut short; Finished: after a
// run that should have finished it. Empty when the card is whole.
std::string Faults(const UpdateKind& Kind, const std::string& Content,
                   const std::map<std::string, std::string>& Before, const std::string& Card,
                   bool Finished) {
    std::map<std::string, std::string> now = Contents(Card);
    std::ostringstream faults;
    std::set<std::string> ofTheSet;
    for (const SetFile& file : Kind.Set) {
        using Version = std::optional<std::pair<std::string, std::string>>;
        const Version oldFile = file.Before;
        Version newFile = file.After;
        if (newFile)
            newFile->second = ReadFile(Content + "/" + newFile->second);
        auto holds = [&](const Version& File) {
            return File && now.count(File->first) && now[File->first] == File->second;
        };
        auto present = [&](const Version& File) { return File && now.count(File->first); };
        const std::string name = (newFile ? newFile : oldFile)->first;
        for (const auto& version : {oldFile, newFile})
            if (version)
                ofTheSet.insert(version->first);
        const bool replaced = oldFile && newFile && oldFile->first == newFile->first;
        if (Finished) {
            if (newFile && !holds(newFile))
                faults << name << " is not the new file; ";
            if (oldFile && !replaced && present(oldFile))
                faults << oldFile->first << " is still there; ";
            continue;
        }
        const bool either = holds(oldFile) || holds(newFile);
        if (replaced && present(newFile) && !either)
            faults << name << " holds " << now[name].size()
                   << " bytes that are neither the old file nor the new; ";
        for (const auto& version : {oldFile, newFile})
            if (!replaced && present(version) && !holds(version))
                faults << version->first << " holds " << now[version->first].size()
                       << " bytes that are not its own; ";
        if (oldFile && newFile && !either && !(replaced && present(newFile)))
            faults << name << " is missing; ";
    }
    for (const auto& [path, content] : now) {
        if (ofTheSet.count(path))
            continue;
        if (IsTemporary(path)) {
            if (Finished)
                faults << "the temporary file " << path << " was left; ";
            continue;
        }
        const auto before = Before.find(path);
        if (before == Before.end())
            faults << "an unexpected file " << path << "; ";
        else if (before->second != content)
            faults << path << ", which the update does not touch, changed; ";
    }
    for (const auto& [path, content] : Before)
        if (!ofTheSet.count(path) && !now.count(path))
            faults << path << ", which the update does not touch, is gone; ";
    return faults.str();
}

// A file renamed to its final name must have reached the medium first: its last write before
// the rename is followed by an fsync of it. (The cut card keeps whatever it carried out, as if
// its cache were always written back; this is what a card that loses its cache relies on.)
std::string UnflushedRenames(const std::vector<std::string>& Journal) {
    std::ostringstream faults;
    std::map<std::string, bool> flushed;
    for (const std::string& line : Journal) {
        std::istringstream fields(line);
        std::string operation, path;
        std::getline(fields, operation, '\t');
        std::getline(fields, path, '\t');
        if (operation == "create" || operation == "write" || operation == "truncate")
            flushed[path] = false;
        else if (operation == "fsync")
            flushed[path] = true;
        else if (operation == "rename" && flushed.count(path) && !flushed[path])
            faults << line << " before an fsync; ";
    }
    return faults.str();
}

class PeltoCliPowerCutTest : public ::testing::TestWithParam<UpdateKind> {};

TEST_P(PeltoCliPowerCutTest, EveryCutLeavesTheCardWholeAndTheNextRunFinishes) {
    if (!PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    const UpdateKind& kind = GetParam();
    const TempFolder work;
    const std::string card = work.Path() + "/card";
    const std::string content = work.Path() + "/content";
    WriteServedContent(content);
    const VendorServer server(content);
    WriteCardBefore(kind, content, card);
    const std::map<std::string, std::string> before = Contents(card);
    const std::string arguments = std::string("--once ") + kind.Argument;

    std::vector<std::string> journal;
    {
        CutDrive drive(card, 0);
        if (!drive.Mounted())
            PELTO_SKIP_OR_FAIL(drive.ToolMissing()) << drive.SkipReason();
        if (kind.Name == std::string("maps") && GetDeviceTotalSpace(drive.Path()) < 4294967296)
            GTEST_SKIP() << "maps need a card of 4 GiB, more than the temporary folder's volume";
        const CliResult run = RunPeltoCli(arguments, work.Path(), server.Url(), drive.Path());
        drive.Unmount();
        journal = drive.Journal();
        ASSERT_NE(run.Output.find(" finished"), std::string::npos) << run.Output << run.Errors;
        ASSERT_EQ(Faults(kind, content, before, card, true), "");
    }
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(UnflushedRenames(journal), "");

    // Every cut point: the sets are small enough for the whole sweep to take seconds.
    std::cout << kind.Name << ": " << journal.size() << " cut points tried\n";
    RecordProperty("cut_points", static_cast<int>(journal.size()));
    for (size_t point = 1; point <= journal.size(); ++point) {
        SCOPED_TRACE("cut after change " + std::to_string(point) + ": " + journal[point - 1]);
        WriteCardBefore(kind, content, card);
        {
            CutDrive drive(card, static_cast<long>(point));
            ASSERT_TRUE(drive.Mounted());
            const CliResult cut = RunPeltoCli(arguments, work.Path(), server.Url(), drive.Path());
            ASSERT_NE(cut.Status, -1) << "the run on a card without power did not end";
        }
        EXPECT_EQ(Faults(kind, content, before, card, false), "");
        const CliResult next = RunPeltoCli(arguments, work.Path(), server.Url(), card);
        EXPECT_EQ(next.Output.find(" failed"), std::string::npos) << next.Output;
        EXPECT_EQ(Faults(kind, content, before, card, true), "") << next.Output;
        if (HasFailure())
            break; // one cut point's account is enough to go on
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PeltoCliPowerCutTest, ::testing::ValuesIn(Kinds()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace pelto::test
