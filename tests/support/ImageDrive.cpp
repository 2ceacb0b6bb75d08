#include "tests/support/ImageDrive.h"

#include "foundation/Md5.h"
#include "tests/support/GuiProcess.h"
#include "tests/support/RunTool.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

namespace pelto::test {

ImageDrive::ImageDrive(ImageFileSystem FileSystem, int SizeMiB) {
    if (::geteuid() != 0) {
        Fail("mounting an image needs root");
        return;
    }
    const std::string image = FImageFolder.Path() + "/card.img";
    const std::string size = std::to_string(SizeMiB) + "M";
    if (FileSystem == ImageFileSystem::Exfat) {
        const ToolResult made =
            RunTool("truncate -s " + size + " " + image + " && mkfs.exfat -L PELTO " + image);
        if (!made.Ok()) {
            Fail("mkfs.exfat (exfatprogs) failed: " + made.Output, {"truncate", "mkfs.exfat"});
            return;
        }
        const ToolResult loop = RunTool("losetup -f --show " + image);
        if (!loop.Ok()) {
            Fail("no loop device: " + loop.Output, {"losetup"});
            return;
        }
        FLoop = loop.Output.substr(0, loop.Output.find('\n'));
        const ToolResult mounted = RunTool("mount.exfat-fuse " + FLoop + " " + Path());
        FMounted = mounted.Ok();
        if (!FMounted)
            Fail("mount.exfat-fuse (exfat-fuse) failed: " + mounted.Output, {"mount.exfat-fuse"});
        return;
    }
    const ToolResult made =
        RunTool("truncate -s " + size + " " + image + " && mkfs.vfat -F 32 -n PELTO " + image);
    if (!made.Ok()) {
        Fail("mkfs.vfat (dosfstools) failed: " + made.Output, {"truncate", "mkfs.vfat"});
        return;
    }
    // The kernel's vfat where it has one; fusefat otherwise.
    ToolResult mounted = RunTool("mount -o loop -t vfat " + image + " " + Path());
    if (!mounted.Ok())
        mounted = RunTool("fusefat -o rw+ " + image + " " + Path());
    FMounted = mounted.Ok();
    if (!FMounted)
        Fail("neither the kernel's vfat nor fusefat can mount FAT32 here: " + mounted.Output,
             {"fusefat"});
}

ImageDrive::~ImageDrive() {
    if (FMounted && ::umount2(Path().c_str(), 0) != 0)
        ::umount2(Path().c_str(), MNT_DETACH);
    if (!FLoop.empty())
        RunTool("losetup -d " + FLoop);
}

void ImageDrive::Fail(const std::string& Reason, std::initializer_list<const char*> Tools) {
    FSkipReason = Reason;
    for (const char* tool : Tools)
        FToolMissing = FToolMissing || GuiProcess::FindProgram(tool).empty();
}

std::string ImageDrive::MountedType() const {
    std::ifstream table("/proc/self/mountinfo");
    std::string type;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, number, root, point, word;
        fields >> id >> parent >> number >> root >> point;
        if (point != Path())
            continue;
        while (fields >> word && word != "-") {
        }
        fields >> type;
    }
    return type;
}

std::map<std::string, std::string> FolderContents(const std::string& Root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Root))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), Root).string()] =
                HashFileMD5(entry.path().string());
    return files;
}

} // namespace pelto::test
