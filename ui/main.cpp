// Until the windows exist, the program reports on the command line what it finds: the
// Pelto drives with kind and version, or the version resource of one executable.
#include "device/DriveIdentification.h"
#include "foundation/PeltoInfo.h"
#include "foundation/VersionText.h"
#include "ui/VersionReport.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void PrintUsage() {
    std::puts("Usage: PeltoUpdater [EXECUTABLE]\n"
              "\n"
              "Without arguments, lists the Pelto devices among the removable drives and the\n"
              "folders named in PELTO_DRIVES (':'-separated), with kind and version.\n"
              "With the path of an executable, prints its ProductVersion and InternalName and\n"
              "the device kind and version read from them.");
}

int ReportDevices() {
    std::vector<pelto::TPeltoInfo*> devices;
    pelto::IdentifyPeltoDrives(devices);
    if (devices.empty())
        std::puts("No Pelto device found.");
    for (pelto::TPeltoInfo* device : devices) {
        std::printf("%s: kind %s, version %s\n", device->GetName().c_str(),
                    pelto::GetPeltoTypeCaption(device->SoftwareType).c_str(),
                    pelto::FormatVersion(device->SoftwareVersion).c_str());
        delete device;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage();
        return 0;
    }
    if (argc > 2) {
        PrintUsage();
        return 2;
    }
    return argc == 2 ? pelto::PrintVersionReport(argv[1]) : ReportDevices();
}
