#include "settings/MoCatalogue.h"

#include <cstdint>
#include <cstring>

namespace pelto {
namespace {

class TMoReader {
  public:
    explicit TMoReader(std::string_view Data) : FData(Data) {}

    bool ReadMagic() {
        uint32_t magic = 0;
        if (FData.size() < 28)
            return false;
        std::memcpy(&magic, FData.data(), 4);
        if (magic == 0x950412de)
            FSwap = false;
        else if (magic == 0xde120495)
            FSwap = true;
        else
            return false;
        return true;
    }

    // The word at Offset, or false when it does not lie inside the data.
    bool Word(uint64_t Offset, uint32_t& Value) const {
        if (Offset + 4 > FData.size())
            return false;
        std::memcpy(&Value, FData.data() + Offset, 4);
        if (FSwap)
            Value = __builtin_bswap32(Value);
        return true;
    }

    // A string table entry (length, offset) must describe bytes inside the data followed
    // by their terminating zero.
    bool StringAt(uint64_t Entry, std::string_view* Text = nullptr) const {
        uint32_t length = 0;
        uint32_t offset = 0;
        if (!Word(Entry, length) || !Word(Entry + 4, offset))
            return false;
        const uint64_t end = uint64_t(offset) + length;
        if (end >= FData.size() || FData[end] != '\0')
            return false;
        if (Text)
            *Text = FData.substr(offset, length);
        return true;
    }

  private:
    std::string_view FData;
    bool FSwap = false;
};

// The reader parses the plural rule of the header recursively; real rules are short, and a
// long one could exhaust the stack.
constexpr size_t MaxPluralRuleLength = 256;

bool PluralRuleFits(std::string_view Header) {
    const size_t start = Header.find("plural=");
    if (start == std::string_view::npos)
        return true;
    const std::string_view rule = Header.substr(start + 7);
    return rule.substr(0, rule.find_first_of("\r\n;")).size() <= MaxPluralRuleLength;
}

} // namespace

bool IsSoundMoCatalogue(std::string_view Data) {
    if (Data.size() > MaxMoCatalogueSize)
        return false;
    TMoReader mo(Data);
    uint32_t count = 0, originals = 0, translations = 0, hashSize = 0, hashOffset = 0;
    if (!mo.ReadMagic() || !mo.Word(8, count) || !mo.Word(12, originals) ||
        !mo.Word(16, translations) || !mo.Word(20, hashSize) || !mo.Word(24, hashOffset))
        return false;
    // The header entry is always read, even from a catalogue without messages.
    if (count == 0)
        return false;
    const uint64_t tableSize = uint64_t(count) * 8;
    if (originals + tableSize > Data.size() || translations + tableSize > Data.size())
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (!mo.StringAt(originals + i * 8) || !mo.StringAt(translations + i * 8))
            return false;
    std::string_view header;
    if (!mo.StringAt(translations, &header) || !PluralRuleFits(header))
        return false;
    // The reader's double hashing divides by (size - 2).
    if (hashSize == 1 || hashSize == 2)
        return false;
    if (hashOffset + uint64_t(hashSize) * 4 > Data.size())
        return false;
    for (uint64_t i = 0; i < hashSize; ++i) {
        uint32_t entry = 0;
        if (!mo.Word(hashOffset + i * 4, entry) || entry > count)
            return false;
    }
    return true;
}

} // namespace pelto
