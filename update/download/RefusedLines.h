#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelto {

// The log of the lines one catalogue has refused: the first few are logged as they come,
// the rest only as a count when the object goes, so that a hostile catalogue cannot flood
// the log. One object per parse, used on the parsing thread.
class TRefusedLines {
  public:
    static constexpr int LoggedLines = 10;

    // What names the lines in the log, e.g. "airspace file name".
    explicit TRefusedLines(std::string What);
    ~TRefusedLines();
    TRefusedLines(const TRefusedLines&) = delete;
    TRefusedLines& operator=(const TRefusedLines&) = delete;

    void Refuse(std::string_view Line);
    int64_t Count() const { return FCount; }

  private:
    std::string FWhat;
    int64_t FCount = 0;
};

} // namespace pelto
