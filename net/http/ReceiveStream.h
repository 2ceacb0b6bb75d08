#pragma once

#include "foundation/Result.h"
#include "foundation/platform/File.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelto {

// Where the HTTP client puts the body of a response.
class IReceiveStream {
  public:
    virtual ~IReceiveStream() = default;
    // False refuses the data; the request then fails.
    virtual bool Write(const char* Data, size_t Len) = 0;
    // What a refused write stands for: a local file that could not be written, unless the
    // stream knows better.
    virtual EFailure WriteFailure() const { return EFailure::LocalFile; }
};

// A body held in memory, refused once it would grow past Limit bytes.
class TMemoryStream : public IReceiveStream {
  public:
    explicit TMemoryStream(size_t Limit = SIZE_MAX) : FLimit(Limit) {}
    bool Write(const char* Data, size_t Len) override;
    // Only the limit refuses: the body was too large.
    EFailure WriteFailure() const override { return EFailure::BadData; }

    const std::string& Data() const { return FData; }
    int64_t Size() const { return static_cast<int64_t>(FData.size()); }
    // True when a write was refused because of the limit.
    bool Overflowed() const { return FOverflowed; }

  private:
    std::string FData;
    size_t FLimit;
    bool FOverflowed = false;
};

// A local file written at an explicit position, so that a body can be placed at the
// offset its response names.
class TFileStream : public IReceiveStream {
  public:
    enum TMode { fmCreate, fmOpenWrite };
    TFileStream() = default;
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // fmCreate truncates or creates; fmOpenWrite keeps the content of an existing file.
    bool Open(const std::string& FileName, TMode Mode);
    bool IsOpen() const { return FFile.IsOpen(); }
    bool Write(const char* Data, size_t Len) override;
    // Moves the write position; with Truncate the file is cut there.
    bool Seek(int64_t Position, bool Truncate = false);
    int64_t Position() const { return FPosition; }
    // False when the file could not be closed cleanly (a delayed write error).
    bool Close() noexcept;

  private:
    platform::TFile FFile;
    int64_t FPosition = 0;
};

} // namespace pelto
