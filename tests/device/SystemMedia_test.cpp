// Which mounted file systems may be a medium a user plugged in, from the mount table, fstab
// and what the system knows of each device.
#include "device/platform/SystemMedia.h"

#include <gtest/gtest.h>

#include <map>

namespace pelto::platform {
namespace {

// The machine of every case: its root and home from fstab, a swap, /boot/efi, the usual
// virtual file systems.
constexpr const char* MachineMounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw\n"
    "25 22 8:3 / /home rw,relatime shared:3 - ext4 /dev/sda3 rw\n"
    "26 22 8:2 / /boot/efi rw,relatime shared:4 - vfat /dev/sda2 rw\n"
    "27 22 0:26 / /run rw,nosuid shared:5 - tmpfs tmpfs rw\n";

// All entries but the swap and LABEL=DATA are resolved to device numbers by ResolvedByUdev.
// /srv/data can therefore be recognised by its mount point alone. /mnt/stick and /mnt/spare both
// carry noauto and are mounted by hand in the cases; the first may be a medium, the second may
// not.
constexpr const char* MachineFstab =
    "# <file system> <mount point> <type> <options> <dump> <pass>\n"
    "UUID=aaaa-root /               ext4    errors=remount-ro 0 1\n"
    "UUID=cccc-home /home           ext4    defaults          0 2\n"
    "UUID=bbbb      /boot/efi       vfat    umask=0077        0 1\n"
    "UUID=dddd-swap none            swap    sw                0 0\n"
    "/dev/sr0       /media/cdrom0   udf,iso9660 user,noauto   0 0\n"
    "LABEL=DATA     /srv/data       ext4    defaults          0 2\n"
    "/dev/sdd1      /mnt/stick      vfat    user,noauto       0 0\n"
    "/dev/sde1      /mnt/spare      ext4    noauto            0 0\n";

// One mount line put after the machine's own, and whether it must come out as a medium.
struct TCase {
    const char* Name;
    const char* Line; // mounted after the machine's own
    // In the order the cases use: name, removable, on USB, marked as system, whole disk. A reader
    // that reports removable 0 on USB is thus false, true, false.
    TBlockFacts Facts;
    bool Found;
};

// Several cases share the same facts and differ only in the table or fstab. With every flag false,
// the card at /media/u/CARD is taken, while /mnt/spare is refused because fstab lists it. The
// bound folder has /Maps instead of / in its fourth field, so it shows only part of a file system.
// The short line ends before the dash that precedes type and source, so nothing tells what is
// mounted.
const TCase Cases[] = {
    {"SD slot: removable 0, no bus",
     "40 22 179:1 / /media/u/CARD rw,nosuid,nodev shared:40 - vfat /dev/mmcblk0p1 rw",
     {"mmcblk0p1", false, false, false, {}},
     true},
    {"USB disk without udev: nothing known but its name",
     "40 22 8:17 / /media/u/PELTO rw,nosuid shared:40 - vfat /dev/sdb1 rw",
     {"sdb1", false, false, false, {}},
     true},
    {"card reader reporting removable 0 on USB",
     "40 22 8:33 / /media/u/SD\\040CARD rw - exfat /dev/sdc1 rw",
     {"sdc1", false, true, false, {}},
     true},
    {"exFAT through FUSE on a block device",
     "40 22 8:17 / /media/u/PELTO rw - fuseblk /dev/sdb1 rw,user_id=0",
     {"sdb1", true, true, false, {}},
     true},
    {"the root file system again, elsewhere",
     "40 22 8:1 / /mnt/again rw - ext4 /dev/sda1 rw",
     {"sda1", false, false, false, {}},
     false},
    {"a system started from a USB disk: its root",
     "40 22 8:1 / /media/u/SYSTEM rw - ext4 /dev/sda1 rw",
     {"sda1", true, true, false, {}},
     false},
    {"fstab disk named by label, without udev to resolve it",
     "40 22 8:97 / /srv/data rw - ext4 /dev/sdg1 rw",
     {"sdg1", false, false, false, {}},
     false},
    {"fstab disk named by UUID, mounted elsewhere",
     "40 22 8:3 / /media/u/home rw - ext4 /dev/sda3 rw",
     {"sda3", false, false, false, {}},
     false},
    {"fstab entry mounted by hand from a USB stick",
     "40 22 8:49 / /mnt/stick rw - vfat /dev/sdd1 rw",
     {"sdd1", true, true, false, {}},
     true},
    {"fstab entry mounted by hand from a fixed disk",
     "40 22 8:65 / /mnt/spare rw - ext4 /dev/sde1 rw",
     {"sde1", false, false, false, {}},
     false},
    {"/boot", "40 22 8:4 / /boot rw - ext4 /dev/sda4 rw", {"sda4", false, false, false, {}}, false},
    {"udisks2 marks it as system",
     "40 22 8:81 / /media/u/RECOVERY rw - vfat /dev/sdf1 rw",
     {"sdf1", false, false, true, {}},
     false},
    {"an optical disc",
     "40 22 11:0 / /media/u/DVD ro - iso9660 /dev/sr0 ro",
     {"sr0", true, true, false, {}},
     false},
    {"a folder of a card bound elsewhere",
     "40 22 179:1 /Maps /home/u/maps rw - vfat /dev/mmcblk0p1 rw",
     {"mmcblk0p1", false, false, false, {}},
     false},
    {"no block device: tmpfs",
     "40 22 0:45 / /media/u/RAM rw - tmpfs tmpfs rw",
     {"", false, false, false, {}},
     false},
    {"no block device: FUSE over a file",
     "40 22 0:46 / /media/u/IMG rw - fuse.fusefat fusefat rw",
     {"", false, false, false, {}},
     false},
    {"a line cut short",
     "40 22 179:1 / /media/u/CARD",
     {"mmcblk0p1", false, false, false, {}},
     false},
};

// Stands in for udev's links. A spec that is not in the map, such as LABEL=DATA, gives nullopt,
// which is how a system without udev looks to the rule.
std::optional<TDeviceNumber> ResolvedByUdev(const std::string& Spec) {
    static const std::map<std::string, TDeviceNumber> links = {
        {"UUID=aaaa-root", {8, 1}}, {"UUID=bbbb", {8, 2}},  {"UUID=cccc-home", {8, 3}},
        {"/dev/sr0", {11, 0}},      {"/dev/sdd1", {8, 49}}, {"/dev/sde1", {8, 65}}};
    const auto link = links.find(Spec);
    return link == links.end() ? std::nullopt : std::optional(link->second);
}

TEST(SystemMediaTest, EachMountIsAMediumOrTheMachinesOwn) {
    // The trace names the case in a failure, as the checks themselves compare only a size and a
    // flag.
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        const std::string table = std::string(MachineMounts) + c.Line + "\n";
        // The same facts are answered for whichever device is asked about, so they are not tied to
        // the number in the case's line.
        const std::vector<std::string> found = SelectMediaMountPoints(
            {table, MachineFstab, [&](TDeviceNumber) { return c.Facts; }, ResolvedByUdev});
        // The table holds the machine's mounts as well. Two results would mean that one of those
        // was taken for a medium.
        ASSERT_LE(found.size(), 1u);
        // Only presence is compared here; the mount points themselves are checked in the next
        // test.
        EXPECT_EQ(!found.empty(), c.Found);
    }
}

TEST(SystemMediaTest, MediaComeInMountOrderWithNamesUnescaped) {
    // Mount 41 stands before mount 40, so the expected order is that of the lines and not of the
    // mount numbers. The first point also ends in a slash, which must be gone from the result.
    const std::string table = std::string(MachineMounts) +
                              "41 22 8:17 / /media/u/PELTO\\040ONE/ rw - vfat /dev/sdb1 rw\n"
                              "40 22 179:1 / /media/u/CARD rw - vfat /dev/mmcblk0p1 rw\n";
    // Without fstab, udev or udisks2 the root still counts as the machine's own.
    const std::vector<std::string> found = SelectMediaMountPoints({table, "", {}, {}});
    // /home is in the list because only fstab made it the machine's own, and fstab is empty here.
    // /boot/efi stays out even so.
    const std::vector<std::string> expected = {"/home", "/media/u/PELTO ONE", "/media/u/CARD"};
    EXPECT_EQ(found, expected);
    const std::vector<std::string> all = MountPointsInTable(table);
    // MountPointsInTable does not filter: six lines of the machine and two added ones make eight,
    // /proc and /run included. Index 6 is therefore the first added line.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[6], "/media/u/PELTO ONE");
}

// Labels as cards carry them: the kernel writes a blank, a tab, a newline and a backslash
// as \ooo, the last character of a mount point too.
TEST(SystemMediaTest, MountPointsAreDecodedAsTheTableEncodesThem) {
    // The doubled backslash is C++ escaping, so the table holds \040 itself. The digits are octal:
    // \040 is 32, a blank, and \134 is 92, a backslash. Two encoded backslashes must give two, so
    // decoded text is not decoded again. A blank at the end belongs to the name and must not be
    // trimmed.
    const struct {
        const char* InTable;
        const char* Point;
    } cases[] = {
        {"/media/u/NO\\040NAME", "/media/u/NO NAME"},
        {"/media/u/P7\\134", "/media/u/P7\\"},
        {"/media/u/\\134\\134", "/media/u/\\\\"},
        {"/media/u/A\\012PELTO_RESULT=ok", "/media/u/A\nPELTO_RESULT=ok"},
        {"/media/u/T\\011B\\040", "/media/u/T\tB "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.InTable);
        const std::string table =
            std::string("41 22 8:17 / ") + c.InTable + " rw - vfat /dev/sdb1 rw\n";
        // Comparing with a vector of one element also shows that a decoded newline does not split
        // one mount point into two.
        EXPECT_EQ(MountPointsInTable(table), std::vector<std::string>{c.Point});
    }
}

// Asking udisks2 costs a call on the bus: only the mounts left to decide are asked about.
TEST(SystemMediaTest, FactsAreAskedOnlyForCandidates) {
    std::vector<unsigned> asked;
    const std::string table =
        std::string(MachineMounts) + "40 22 179:1 / /media/u/CARD rw - vfat /dev/mmcblk0p1 rw\n";
    SelectMediaMountPoints({table, MachineFstab,
                            [&](TDeviceNumber Device) {
                                asked.push_back(Device.Major);
                                return TBlockFacts{};
                            },
                            ResolvedByUdev});
    // The whole list is compared, so asking twice about the card would fail too. Root, /home and
    // /boot/efi have major 8 and would show up as 8 if they were asked about.
    EXPECT_EQ(asked, std::vector<unsigned>({179}));
}

// A medium a station would mount itself: the same rule, asked before the mount.
TEST(SystemMediaTest, OnlyMediaTheRuleTakesMayBeMounted) {
    // A device that is not mounted yet, the facts given for it, and whether it may be mounted.
    struct TMountCase {
        const char* Name;
        // The two number pairs are the partition and its whole disk. SCSI disks take 16 minors
        // each, so sdh, the eighth, starts at 7 * 16 = 112 and sdh1 is 8:113. A loop device
        // without partitions is its own disk.
        TUnmountedDevice Device;
        bool Usb;
        bool System;
        bool Allowed;
    };
    // The disk that holds root, /home and /boot/efi.
    const TDeviceNumber sda{8, 0};
    // The loop device and sda5 are both ext4 and neither on USB nor marked as system. Only sda5 is
    // refused, as it shares a disk with the root. The case for sdh2 looks like an ordinary file
    // system and is told apart by the swap list passed below.
    const TMountCase cases[] = {
        {"a card in a USB reader",
         {"sdb1", {8, 17}, {8, 16}, "filesystem", "vfat", "P"},
         true,
         false,
         true},
        {"a loop device with a card's image",
         {"loop3", {7, 3}, {7, 3}, "filesystem", "ext4", ""},
         false,
         false,
         true},
        {"another partition of the machine's disk",
         {"sda5", {8, 5}, sda, "filesystem", "ext4", ""},
         false,
         false,
         false},
        {"mounted already (home)",
         {"sda3", {8, 3}, sda, "filesystem", "ext4", ""},
         false,
         false,
         false},
        {"fstab, mounted by hand from a fixed disk",
         {"sde1", {8, 65}, {8, 64}, "filesystem", "ext4", ""},
         false,
         false,
         false},
        {"fstab, mounted by hand from a USB stick",
         {"sdd1", {8, 49}, {8, 48}, "filesystem", "vfat", ""},
         true,
         false,
         true},
        {"a swap partition", {"sdh1", {8, 113}, {8, 112}, "other", "swap", ""}, true, false, false},
        {"in use as swap",
         {"sdh2", {8, 114}, {8, 112}, "filesystem", "ext4", ""},
         true,
         false,
         false},
        {"encrypted",
         {"sdh3", {8, 115}, {8, 112}, "crypto", "crypto_LUKS", ""},
         true,
         false,
         false},
        {"no file system found", {"sdh4", {8, 116}, {8, 112}, "", "", ""}, true, false, false},
        {"an optical disc",
         {"sr0", {11, 0}, {11, 0}, "filesystem", "iso9660", ""},
         true,
         false,
         false},
        {"udisks2 marks it as system",
         {"sdf1", {8, 81}, {8, 80}, "filesystem", "vfat", ""},
         false,
         true,
         false},
    };
    for (const TMountCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto facts = [&](TDeviceNumber Device) {
            TBlockFacts known;
            // Minors 0 to 15 are sda and its partitions. They report their disk and nothing else,
            // which lets sda5 be linked to the root on sda1 although no table names sda5.
            if (Device.Major == 8 && Device.Minor < 16) {
                known.Disk = sda;
                return known;
            }
            known.Name = c.Device.Name;
            known.Usb = c.Usb;
            known.MarkedSystem = c.System;
            known.Disk = c.Device.Disk;
            return known;
        };
        // The device name makes the last folder, so each case asks about a mount point of its own.
        const std::string point = "/run/pelto-station/" + c.Device.Name;
        // The last argument has the layout of /proc/swaps: a heading, then one line for each area
        // in use.
        EXPECT_EQ(MayMountMedium(c.Device, point,
                                 {MachineMounts, MachineFstab, facts, ResolvedByUdev},
                                 "Filename Type Size Used Priority\n"
                                 "/dev/sdh2 partition 1048572 0 -2\n"),
                  c.Allowed);
    }
    // A mount point that would not stay one folder is refused whatever the device.
    const TUnmountedDevice card{"sdb1", {8, 17}, {8, 16}, "filesystem", "vfat", ""};
    EXPECT_FALSE(MayMountMedium(card, "/run/pelto-station/a b", {MachineMounts, "", {}, {}}, ""));
    EXPECT_FALSE(MayMountMedium(card, "", {MachineMounts, "", {}, {}}, ""));
}

} // namespace
} // namespace pelto::platform
