// libFuzzer target: the fuzz input is an executable file; both walks run over it and any
// block they cut out is parsed.
#include "device/PeVersionResource.h"
#include "device/VersionInfo.h"

#include <cstring>

namespace {

class TMemorySource : public pelto::IRandomAccessSource {
  public:
    TMemorySource(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    bool ReadAt(uint64_t Offset, void* Buffer, size_t Length) override {
        if (Offset > FSize || Length > FSize - Offset)
            return false;
        if (Length > 0)
            std::memcpy(Buffer, FData + Offset, Length);
        return true;
    }

  private:
    const uint8_t* FData;
    size_t FSize;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemorySource source(Data, Size);
    for (const auto check :
         {pelto::TPeMachineCheck::DeviceOnly, pelto::TPeMachineCheck::AnyMachine}) {
        std::vector<uint8_t> block;
        if (pelto::ReadPeVersionBlock(source, check, block)) {
            if (block.empty() || block.size() > 0xFFFF)
                __builtin_trap();
            double version = 0;
            pelto::TPeltoType kind = pelto::otUnknown;
            // Any block may fail to parse; only a crash or an overrun counts here.
            (void)pelto::ParseVersionBlock(block, version, kind);
        }
    }
    return 0;
}
