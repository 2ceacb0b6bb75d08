#include "update/download/DownloadDummy.h"

#include "foundation/AsciiCase.h"
#include "net/http/HttpClient.h"
#include "net/http/Url.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace pelto {
namespace {

constexpr size_t HeaderTextLimit = 255;

std::string UpperCase(std::string Text) {
    for (char& c : Text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Text;
}

// A 32-bit length after optional blanks; anything else (a negative length included)
// counts as unknown.
int64_t ParseLength(const std::string& Text) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    if (i == Text.size())
        return TDownloadDummy::UnknownLength;
    int64_t value = 0;
    for (; i < Text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(Text[i])))
            return TDownloadDummy::UnknownLength;
        value = value * 10 + (Text[i] - '0');
        if (value > TDownloadDummy::UnknownLength)
            return TDownloadDummy::UnknownLength;
    }
    return value;
}

} // namespace

double SteadyNowDays() {
    using days = std::chrono::duration<double, std::ratio<86400>>;
    return std::chrono::duration_cast<days>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TDownloadDummy::DownloadStart(TObject* Sender) {
    FStart = Now();
    const auto* http = dynamic_cast<const THttpClient*>(Sender);
    if (!http)
        return;
    for (const std::string& line : http->RcvdHeader()) {
        const std::string upper = UpperCase(line);
        if (upper.find("CONTENT-LENGTH: ") != std::string::npos)
            FBytesTotal = ParseLength(upper.size() > 15 ? upper.substr(15, HeaderTextLimit) : "");
        // The target of a redirect, resolved against the address that sent it.
        if (StartsWithAscii(line, "Location:")) {
            std::string target = line.substr(9);
            target.erase(0, target.find_first_not_of(" \t"));
            target.erase(target.find_last_not_of(" \t") + 1);
            const std::string base = http->ResponseURL().empty() ? http->URL : http->ResponseURL();
            if (std::string resolved = ResolveUrl(base, target); !resolved.empty())
                FNewURL = resolved;
        }
    }
}

void TDownloadDummy::DownloadProgress(TObject* /*Sender*/, const char* /*Buffer*/, size_t Len) {
    double now = Now();
    if (FStart == 0)
        FStart = now;
    if (FLast == 0)
        FLast = now;
    if (now == FLast)
        now += ClockNudge;
    const double elapsed = (now - FStart) * 86400;
    const double transferRate = elapsed > 0 ? static_cast<double>(FBytesDownloaded) / elapsed : 0;
    FLast = Now();
    FBytesDownloaded += static_cast<int64_t>(Len);
    const double timeLeft =
        FBytesDownloaded > 0
            ? (Now() - FStart) * static_cast<double>(FBytesTotal - FBytesStart - FBytesDownloaded) /
                  static_cast<double>(FBytesDownloaded)
            : 0;
    if (!OnProgressList)
        return;
    // A length that the body outgrows gives 100, never a wrapped percentage.
    const int64_t percent =
        FBytesTotal > 0 ? (FBytesStart + FBytesDownloaded) * 100 / FBytesTotal : 0;
    const auto percentDone = static_cast<uint8_t>(std::clamp<int64_t>(percent, 0, 100));
    for (const TOnProgressEvent& listener : *OnProgressList)
        if (listener)
            listener(this, percentDone, timeLeft, transferRate);
}

void TDownloadDummy::DownloadEnd(TObject* /*Sender*/) {
    FBytesDownloaded = 0;
    FBytesTotal = 0;
    if (OnEndList)
        for (const TOnEndEvent& listener : *OnEndList)
            if (listener)
                listener(this, FResult);
}

void TDownloadDummy::DownloadException(TObject* /*Sender*/, const std::exception& E) {
    FBytesDownloaded = 0;
    FBytesTotal = 0;
    if (OnExceptionList)
        for (const TExceptionEvent& listener : *OnExceptionList)
            if (listener)
                listener(this, E);
}

} // namespace pelto
