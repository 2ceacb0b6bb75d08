#pragma once

#include "tests/support/PeltoDrives.h"

#include <initializer_list>
#include <map>
#include <string>

namespace pelto::test {

// The file systems of real cards, as Linux mounts them without the kernel's own driver.
enum class ImageFileSystem {
    Exfat, // exfatprogs' image on a loop device, mounted with exfat-fuse
    Fat32, // mkfs.vfat's image, mounted by the kernel where it can, else with fusefat
};

// A drive folder with a file system image mounted over it: a card as a reader shows it.
// Needs root, the tools and (for exFAT) a free loop device; a test skips when Mounted() is
// false, SkipReason() says why. Unmounted and detached before the folder goes.
class ImageDrive : public PeltoDriveFolder {
  public:
    explicit ImageDrive(ImageFileSystem FileSystem, int SizeMiB = 64);
    ~ImageDrive();
    ImageDrive(const ImageDrive&) = delete;
    ImageDrive& operator=(const ImageDrive&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& SkipReason() const { return FSkipReason; }
    // Whether the reason is a tool of the install step that is missing.
    bool ToolMissing() const { return FToolMissing; }
    // The file system type the mount table gives it (fuseblk, vfat, fuse.fusefat).
    std::string MountedType() const;

  private:
    // Tools: the programs the failed step runs; one that is not installed is the reason.
    void Fail(const std::string& Reason, std::initializer_list<const char*> Tools = {});

    TempFolder FImageFolder;
    std::string FLoop;
    bool FMounted = false;
    std::string FSkipReason;
    bool FToolMissing = false;
};

// Every file below Root by relative path, with the MD5 of its content: what a test compares
// before and after.
std::map<std::string, std::string> FolderContents(const std::string& Root);

} // namespace pelto::test
