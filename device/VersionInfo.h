#pragma once

#include "foundation/PeltoTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// The two values of \StringFileInfo\040904B0 that identification uses.
struct TVersionStrings {
    bool HasProductVersion = false;
    std::string ProductVersion; // UTF-8
    std::string InternalName;   // UTF-8, empty when missing
};

// Looks up \StringFileInfo\040904B0\ProductVersion and \InternalName in a VS_VERSIONINFO
// block. False when the block is malformed or has no ProductVersion.
[[nodiscard]] bool QueryVersionStrings(const std::vector<uint8_t>& Block, TVersionStrings& Strings);

// True when the block identifies a Pelto (version > 0 and a known kind). Version and Kind
// keep what was found even when the result is false.
[[nodiscard]] bool ParseVersionBlock(const std::vector<uint8_t>& Block, double& Version,
                                     TPeltoType& Kind, std::string* Reason = nullptr);

// The same for a local executable.
[[nodiscard]] bool ReadFileVersionInfo(const std::string& FileName, double& Version,
                                       TPeltoType& Kind);

// "5, 12, 0, 1380" and "5.12.0.1380" give 5.12; texts with fewer than two points give 0.
double VersionTextToNumber(std::string_view Text);

// "mSoarix" -> otRegular, "mSoarix PARA" -> otPara3, "mSoarix IGC" -> otIGC, ignoring case.
TPeltoType KindFromInternalName(std::string_view InternalName);

} // namespace pelto
