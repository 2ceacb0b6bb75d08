// Measures the transfers against the standard tools on the same machine, in the same run:
//   download: DownloadFile of a 200 MB file from the local vendor server vs. curl -o, and
//             the same from nginx when it is installed
//   resume:   bytes fetched again after a download cut at random points
//   copy:     CopyFileWithProgress with its progress handed to a user-interface thread, then
//             fsync, vs. dd bs=1M conv=fsync onto the same folder (ext4 here; pass the mount
//             of an exFAT image to measure a card's file system)
// Usage: pelto_bench_transfer [download_mb] [copy_mb,copy_mb...] [target_folder...]
//        (defaults: 200, 100,1024, a temporary folder)
#include "device/drive/CopyFileWithProgress.h"
#include "net/http/HttpClient.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/Nginx.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "update/download/DownloadFile.h"
#include "update/download/PartialDownload.h"
#include "update/download/ServerAccess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace pelto;
using Clock = std::chrono::steady_clock;
constexpr int Rounds = 5;

double Seconds(const std::function<bool()>& Work, bool& Ok) {
    const auto start = Clock::now();
    Ok = Work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best of Rounds runs of each, taken in turns so that both meet the same load of the
// machine; false when a run failed.
bool BestOfBoth(const std::function<bool()>& Theirs, const std::function<bool()>& Ours,
                double& TheirTime, double& OurTime) {
    TheirTime = OurTime = 1e30;
    bool allOk = true;
    for (int i = 0; i < Rounds; ++i) {
        bool ok = false;
        TheirTime = std::min(TheirTime, Seconds(Theirs, ok));
        allOk = allOk && ok;
        OurTime = std::min(OurTime, Seconds(Ours, ok));
        allOk = allOk && ok;
    }
    return allOk;
}

void WriteRandomFile(const std::string& Path, size_t Bytes, unsigned Seed) {
    std::mt19937_64 random(Seed);
    std::vector<uint64_t> block(1 << 17);
    std::ofstream out(Path, std::ios::binary);
    for (size_t written = 0; written < Bytes;) {
        for (auto& word : block)
            word = random();
        const size_t n = std::min(Bytes - written, block.size() * sizeof(uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        written += n;
    }
}

int64_t SizeOf(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? st.st_size : -1;
}

bool Run(const std::string& Command) {
    return std::system(Command.c_str()) == 0;
}

// One paired measurement of the download of Url (Bytes long) against curl from Server.
void DownloadFrom(const std::string& Server, const std::string& Url, const std::string& Target,
                  size_t Bytes) {
    double curlTime = 0, ourTime = 0;
    THttpClient http;
    int64_t progressCalls = 0;
    const bool ok =
        BestOfBoth([&] { return Run("curl -s -f -o '" + Target + "' '" + Url + "'"); },
                   [&] {
                       return DownloadFile(
                                  http, CurrentServerAccess().Connection, Url, Target,
                                  [&](TObject*, uint8_t, double, double) { ++progressCalls; },
                                  nullptr, false) &&
                              SizeOf(Target) == static_cast<int64_t>(Bytes);
                   },
                   curlTime, ourTime);
    const double mb = static_cast<double>(Bytes) / 1e6;
    std::printf("download %zu MB from %s: curl %.0f MB/s, DownloadFile %.0f MB/s, ratio %.2f%s\n",
                Bytes >> 20, Server.c_str(), mb / curlTime, mb / ourTime, curlTime / ourTime,
                ok ? "" : " (A RUN FAILED)");
    std::printf("  progress events per download: %lld\n",
                static_cast<long long>(progressCalls / Rounds));
}

// From the local vendor server and, when it is installed, from nginx: a server nobody here
// wrote.
void BenchDownload(const test::TempFolder& Temp, size_t Megabytes) {
    const size_t bytes = Megabytes << 20;
    const std::string site = Temp.Path() + "/site";
    ::mkdir(site.c_str(), 0755);
    WriteRandomFile(site + "/big.bin", bytes, 1);
    const std::string target = Temp.Path() + "/download.bin";
    {
        test::VendorServer server(site);
        DownloadFrom("the vendor server", server.Url("/big.bin"), target, bytes);
    }
    if (test::Nginx::Installed()) {
        test::Nginx server(site);
        DownloadFrom("nginx", server.Url("/big.bin"), target, bytes);
    }
}

void BenchResume(const test::TempFolder& Temp) {
    constexpr size_t bytes = 8 << 20;
    const std::string site = Temp.Path() + "/resume-site";
    ::mkdir(site.c_str(), 0755);
    WriteRandomFile(site + "/file.bin", bytes, 2);
    test::VendorServer server(site);
    const std::string target = Temp.Path() + "/resume.bin";
    std::mt19937 random(3);
    THttpClient http;
    int64_t worstClean = 0, worstTorn = 0;
    bool allIdentical = true;
    for (int trial = 0; trial < 20; ++trial) {
        const int64_t cut = std::uniform_int_distribution<int64_t>(40000, bytes - 40000)(random);
        server.Clear();
        server.AddFault("/file.bin", "cut=" + std::to_string(cut) + "&times=1");
        // Meant to fail: the cut leaves a partial file.
        (void)DownloadFile(http, CurrentServerAccess().Connection, server.Url("/file.bin"), target,
                           nullptr, nullptr, false);
        // What the cut left for a resume, beside the file.
        const std::string partial = PartialDownloadOf(target);
        int64_t had = SizeOf(partial);
        // Every other trial tears the tail, as a crash in the middle of a write would.
        const bool torn = trial % 2 == 1;
        if (torn) {
            const int64_t damaged = std::uniform_int_distribution<int64_t>(1, 8000)(random);
            std::string zeros(static_cast<size_t>(damaged), '\0');
            std::fstream file(partial, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(had - damaged);
            file.write(zeros.data(), damaged);
        }
        const bool ok = DownloadFile(http, CurrentServerAccess().Connection,
                                     server.Url("/file.bin"), target, nullptr, nullptr, true)
                            .Ok();
        const std::string last = server.Requests().back(); // "GET /file.bin bytes=S-..."
        const size_t eq = last.find("bytes=");
        const int64_t start = eq == std::string::npos ? 0 : std::atoll(last.c_str() + eq + 6);
        const int64_t refetched = had - start;
        (torn ? worstTorn : worstClean) = std::max(torn ? worstTorn : worstClean, refetched);
        allIdentical =
            allIdentical && ok && test::ReadFile(target) == test::ReadFile(site + "/file.bin");
    }
    std::printf("resume (20 random cuts of %zu MB): worst re-fetch %lld bytes after a clean cut, "
                "%lld bytes after a torn tail (limit %d); all identical: %s\n",
                bytes >> 20, static_cast<long long>(worstClean), static_cast<long long>(worstTorn),
                4 * 8192, allIdentical ? "yes" : "NO");
}

// Forces Path's data onto its medium, as dd's conv=fsync does.
bool SyncFile(const std::string& Path) {
    const int handle = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool ok = ::fsync(handle) == 0;
    ::close(handle);
    return ok;
}

// The copy onto a device with a progress handler on a user-interface thread, against
// dd bs=1M conv=fsync onto the same folder; both end with the data on the medium.
void BenchCopy(const test::TempFolder& Temp, size_t Megabytes, const std::string& TargetFolder) {
    const size_t bytes = Megabytes << 20;
    const std::string source = Temp.Path() + "/copy-source.bin";
    const std::string target = TargetFolder + "/copy-target.bin";
    WriteRandomFile(source, bytes, 4);
    double ddTime = 0, ourTime = 0;
    test::DispatcherThread ui;
    int64_t steps = 0;
    const bool ok = BestOfBoth(
        [&] {
            return Run("dd if='" + source + "' of='" + target + "' bs=1M conv=fsync status=none");
        },
        [&] {
            steps = 0;
            return CopyFileWithProgress(
                       source, target, [&](TObject*, uint8_t, double, double) { ++steps; },
                       nullptr) &&
                   SyncFile(target);
        },
        ddTime, ourTime);
    ::unlink(target.c_str());
    ::unlink(source.c_str());
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("copy %zu MB to %s: dd %.0f MB/s, CopyFileWithProgress %.0f MB/s, ratio %.2f%s\n",
                Megabytes, TargetFolder.c_str(), mb / ddTime, mb / ourTime, ddTime / ourTime,
                ok ? "" : " (A RUN FAILED)");
    std::printf("  progress hand-overs: %lld in the last copy, %.1f per second\n",
                static_cast<long long>(steps), static_cast<double>(steps) / ourTime);
}

} // namespace

int main(int argc, char** argv) {
    const size_t downloadMb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    std::vector<size_t> copySizes;
    std::istringstream sizes(argc > 2 ? argv[2] : "100,1024");
    for (std::string size; std::getline(sizes, size, ',');)
        copySizes.push_back(std::strtoul(size.c_str(), nullptr, 10));
    pelto::test::TempFolder temp;
    // The log and its echo on standard error stay out of the figures.
    pelto::test::SetAppHomes(temp.Path());
    ::setenv("PELTO_SYSTEM_MEDIA", "0", 1);
    if (std::FILE* quiet = std::freopen("/dev/null", "w", stderr); !quiet)
        return 1;
    BenchDownload(temp, downloadMb);
    BenchResume(temp);
    std::vector<std::string> targets;
    for (int i = 3; i < argc; ++i)
        targets.emplace_back(argv[i]);
    if (targets.empty())
        targets.push_back(temp.Path());
    for (const std::string& folder : targets)
        for (const size_t megabytes : copySizes)
            BenchCopy(temp, megabytes, folder);
    return 0;
}
