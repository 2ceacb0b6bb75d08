/*
 * Answers HTTP requests with files from a content folder and bends the answers according to fault
 * rules, so that a client can be tested against a misbehaving server. Plain and TLS listeners
 * share one set of routes, and so one rule set and one request log. A normal request is logged,
 * takes at most one fault, and then passes the early answers (portal, status, redirect) before a
 * file is opened and its range settled. The body goes out later, through a callback that applies
 * cuts, drips and stalls. Binding and enabling TLS must come before listening, which blocks.
 */
#include "tools/vendor-server/ContentServer.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace pelto::vendor {
namespace {
namespace fs = std::filesystem;

// Upper bound of one read and write of a body, so memory per response stays small whatever the
// file's size.
constexpr size_t ChunkSize = size_t{256} * 1024;

constexpr const char* PortalPage =
    "<!DOCTYPE html>\n<html><head><title>Welcome</title></head>\n"
    "<body><form method=\"post\" action=\"/login\">Please log in to use the Internet."
    "<input name=\"room\"></form></body></html>\n";

// A file kept open while its body is sent.
struct TOpenFile {
    int Handle = -1;
    // Runs when the last copy of the body callback is gone, whether the body was sent fully or
    // broken off; -1 marks a file that was never opened.
    ~TOpenFile() {
        if (Handle >= 0)
            ::close(Handle);
    }
};

// Start and length, not start and end: "bytes=200-299" of a 1000-byte file becomes {200, 100}.
struct TByteRange {
    int64_t First = 0;
    int64_t Length = 0;
};

// Whole also stands for a header that is malformed or not supported, which is ignored and answered
// with 200; only a well-formed range that starts past the end is Unsatisfiable.
enum class TRangeResult { Whole, Part, Unsatisfiable };

// Accepts the text only if the number uses up all of it, so "12x", an empty text and an
// overflowing value fail. Value may have changed even on failure ("12x" leaves 12), so callers
// must check the result first.
bool ParseInt(std::string_view Text, int64_t& Value) {
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return !Text.empty() && error == std::errc() && end == Text.data() + Text.size();
}

// One range of "bytes=a-b", "bytes=a-" or "bytes=-n"; anything else asks for the whole file.
TRangeResult ParseRange(const std::string& Header, int64_t Size, TByteRange& Range) {
    static constexpr std::string_view unit = "bytes=";
    // A comma means several ranges, which would need a multipart answer; such a request gets the
    // whole file instead.
    if (Header.compare(0, unit.size(), unit) != 0 || Header.find(',') != std::string::npos)
        return TRangeResult::Whole;
    const std::string_view byteRange = std::string_view(Header).substr(unit.size());
    const size_t dash = byteRange.find('-');
    if (dash == std::string::npos)
        return TRangeResult::Whole;
    // The defaults cover the open forms: "a-" and "-n" both run to the last byte.
    int64_t first = 0, last = Size - 1;
    if (dash == 0) {
        int64_t suffix = 0;
        if (!ParseInt(byteRange.substr(1), suffix) || suffix <= 0)
            return TRangeResult::Whole;
        // The last n bytes: of 1000 bytes, "-200" starts at 800, and "-5000" is clamped to 0 and
        // yields the full file, still as a Part.
        first = std::max<int64_t>(0, Size - suffix);
    } else {
        if (!ParseInt(byteRange.substr(0, dash), first))
            return TRangeResult::Whole;
        if (dash + 1 < byteRange.size()) {
            if (!ParseInt(byteRange.substr(dash + 1), last) || last < first)
                return TRangeResult::Whole;
            // An end past the file is cut back: "900-2000" of 1000 bytes gives {900, 100}.
            last = std::min(last, Size - 1);
        }
    }
    // In an empty file every start fails here, suffix forms included, so the length below is at
    // least 1.
    if (first >= Size)
        return TRangeResult::Unsatisfiable;
    Range = {first, last - first + 1};
    return TRangeResult::Part;
}

std::string ContentType(const fs::path& Path) {
    const std::string ext = Path.extension().string();
    if (ext == ".txt" || ext == ".tmpl")
        return "text/plain";
    if (ext == ".php" || ext == ".html")
        return "text/html";
    if (ext == ".xml")
        return "application/rss+xml";
    return "application/octet-stream";
}

// A request path that stays below the content folder, or nothing.
bool SafeRelative(const std::string& Path, fs::path& Relative) {
    if (Path.empty() || Path.front() != '/' || Path.find('\0') != std::string::npos ||
        Path.find('\\') != std::string::npos)
        return false;
    Relative = fs::path(Path.substr(1)).lexically_normal();
    for (const fs::path& part : Relative)
        if (part == "..")
            return false;
    return true;
}

} // namespace

TContentServer::TContentServer(std::string Root) : FRoot(std::move(Root)) {
    // The handlers capture this, so the object must stay at its address as long as either server
    // runs.
    Route(FServer);
}

TContentServer::~TContentServer() {
    // Stopping makes the listening call on the other thread return; without it the join would wait
    // forever, and without the join destroying a running thread object would end the process.
    if (FTlsServer)
        FTlsServer->stop();
    if (FTlsThread.joinable())
        FTlsThread.join();
}

void TContentServer::Route(httplib::Server& Server) {
    // Must be registered before the catch-all, since the library takes the first pattern that
    // matches. Its Get handlers answer HEAD too.
    Server.Get("/_control/.*", [this](const httplib::Request& Request,
                                      httplib::Response& Response) { Control(Request, Response); });
    Server.Get(".*", [this](const httplib::Request& Request, httplib::Response& Response) {
        Serve(Request, Response);
    });
}

int TContentServer::Bind(int Port) {
    if (Port == 0)
        return FServer.bind_to_any_port("127.0.0.1");
    return FServer.bind_to_port("127.0.0.1", Port) ? Port : -1;
}

int TContentServer::EnableTls(const std::string& CertFile, const std::string& KeyFile) {
    FTlsServer = std::make_unique<httplib::SSLServer>(CertFile.c_str(), KeyFile.c_str());
    if (!FTlsServer->is_valid()) {
        // Dropped so that Listen and the destructor, which test this pointer, treat TLS as not
        // enabled.
        FTlsServer.reset();
        return -1;
    }
    Route(*FTlsServer);
    return FTlsServer->bind_to_any_port("127.0.0.1");
}

// Blocks on the plain server, so TLS needs a thread of its own.
bool TContentServer::Listen() {
    if (FTlsServer)
        FTlsThread = std::thread([this] { FTlsServer->listen_after_bind(); });
    return FServer.listen_after_bind();
}

// These requests bypass Serve, so they neither appear in the log nor use up a fault.
void TContentServer::Control(const httplib::Request& Request, httplib::Response& Response) {
    if (Request.path == "/_control/fault") {
        if (auto fault = ParseFault(Request.params)) {
            FRules.Add(std::move(*fault));
            Response.set_content("ok\n", "text/plain");
        } else {
            Response.status = 400;
            Response.set_content("bad fault\n", "text/plain");
        }
    } else if (Request.path == "/_control/clear") {
        FRules.Clear();
        Response.set_content("ok\n", "text/plain");
    } else if (Request.path == "/_control/requests") {
        std::string text;
        for (const std::string& line : FRules.Requests())
            text += line + "\n";
        Response.set_content(text, "text/plain");
    } else {
        Response.status = 404;
    }
}

// Counts down in the address itself, so no state is kept: "/redirect/3/a.txt" leads to
// "/redirect/2/a.txt", and "/redirect/1/a.txt" to "/a.txt". A missing or bad count returns false,
// and the path is then looked up as a file.
bool TContentServer::Redirected(const std::string& Path, httplib::Response& Response) const {
    static constexpr std::string_view prefix = "/redirect/";
    if (Path.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t slash = Path.find('/', prefix.size());
    int64_t count = 0;
    if (slash == std::string::npos ||
        !ParseInt(std::string_view(Path).substr(prefix.size(), slash - prefix.size()), count) ||
        count < 1)
        return false;
    const std::string rest = Path.substr(slash);
    Response.status = 302;
    Response.set_header("Location",
                        count > 1 ? "/redirect/" + std::to_string(count - 1) + rest : rest);
    return true;
}

void TContentServer::Serve(const httplib::Request& Request, httplib::Response& Response) {
    // Logged before any fault acts, so stalled and refused requests are listed as well; "-" stands
    // for no range.
    const std::string rangeHeader = Request.get_header_value("Range");
    FRules.Record(Request.method + " " + Request.path + " " +
                  (rangeHeader.empty() ? "-" : rangeHeader));
    // Ranges are answered here, not by the library, so that faults can bend them.
    const_cast<httplib::Request&>(Request).ranges.clear();

    // Called once per request, because taking a fault counts as a use. Without a match the default
    // fault changes nothing below.
    const TFault fault = FRules.Take(Request.method, Request.path).value_or(TFault{});
    // A negative StallAfter puts the wait before the header; otherwise the body callback does the
    // waiting.
    if (fault.StallMs > 0 && fault.StallAfter < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.StallMs));
    if (fault.Portal) {
        // Every address gives the same page, as a hotel's or an airport's network does
        // before its login.
        Response.status = 200;
        Response.set_content(fault.Body.value_or(PortalPage),
                             fault.Type.empty() ? "text/html" : fault.Type);
        return;
    }
    if (fault.Status != 0) {
        Response.status = fault.Status;
        // These answers carry no body; one would corrupt the next answer on the connection.
        if (fault.Status >= 200 && fault.Status != 204 && fault.Status != 304) {
            // An unset body gives the default text, while one set to empty gives no body at all.
            if (!fault.Body)
                Response.set_content("fault\n", "text/plain");
            else if (!fault.Body->empty())
                Response.set_content(*fault.Body, fault.Type.empty() ? "text/html" : fault.Type);
        }
        return;
    }
    if (!fault.Redirect.empty()) {
        Response.status = fault.RedirectStatus;
        Response.set_header("Location", fault.Redirect);
        return;
    }
    if (Redirected(Request.path, Response))
        return;

    fs::path relative;
    std::error_code error;
    if (!SafeRelative(Request.path, relative)) {
        Response.status = 404;
        return;
    }
    fs::path path = fs::path(FRoot) / relative;
    // A folder is answered with its index, XML first; one without either index fails the
    // regular-file test below and gives 404.
    if (fs::is_directory(path, error))
        for (const char* index : {"index.xml", "index.html"})
            if (fs::is_regular_file(path / index, error)) {
                path /= index;
                break;
            }
    // Shared because the callback that reads the file is copied and runs after this function has
    // returned.
    auto file = std::make_shared<TOpenFile>();
    if (!fs::is_regular_file(path, error) ||
        (file->Handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        Response.status = 404;
        return;
    }
    const auto size = static_cast<int64_t>(fs::file_size(path, error));

    TByteRange range{0, size};
    Response.status = 200;
    Response.set_header("Accept-Ranges", "bytes");
    // Content-Range on a request that asked for none: with RangeStart 400 and 1000 bytes it says
    // "bytes 400-999/1000".
    if (rangeHeader.empty() && fault.PartialAlways) {
        if (fault.RangeStart >= 0 && fault.RangeStart < size)
            range = {fault.RangeStart, size - fault.RangeStart};
        Response.status = 206;
        Response.set_header("Content-Range", "bytes " + std::to_string(range.First) + "-" +
                                                 std::to_string(size - 1) + "/" +
                                                 std::to_string(size));
    } else if (!rangeHeader.empty() && !fault.IgnoreRange &&
               // The server names no validator, so none can match: the whole file, as
               // HTTP wants (apt resumes a kept partial file this way).
               !Request.has_header("If-Range")) {
        switch (ParseRange(rangeHeader, size, range)) {
        case TRangeResult::Whole:
            break;
        case TRangeResult::Part:
            // The replacement runs to the end of the file, whatever length was asked: "bytes=0-99"
            // of 1000 bytes with RangeStart 500 becomes {500, 500}, and RangeLength 50 then trims
            // it to 500-549. The header reports the bent range, not the requested one.
            if (fault.RangeStart >= 0 && fault.RangeStart < size)
                range = {fault.RangeStart, size - fault.RangeStart};
            if (fault.RangeLength > 0)
                range.Length = std::min(range.Length, fault.RangeLength);
            Response.status = 206;
            Response.set_header("Content-Range",
                                "bytes " + std::to_string(range.First) + "-" +
                                    std::to_string(range.First + range.Length - 1) + "/" +
                                    std::to_string(size));
            break;
        case TRangeResult::Unsatisfiable:
            Response.status = 416;
            Response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
    }

    // Sends [Offset, Offset + Length) of the range, bending it as the fault says.
    auto stalled = std::make_shared<bool>(false);
    // Captures by value, as the locals of Serve are gone when it runs; the stall flag is shared so
    // that all copies stall only once. Offset counts body bytes from the start of the range, not
    // of the file, and so do the cut and stall positions.
    auto send = [file, range, fault, stalled](size_t Offset, size_t Length,
                                              httplib::DataSink& Sink) {
        auto offset = static_cast<int64_t>(Offset);
        int64_t count = std::min<int64_t>(static_cast<int64_t>(Length), ChunkSize);
        // With CutAfter 100 and offset 60 this leaves 40 bytes; the next call, at 100, gets 0 and
        // ends the connection.
        if (fault.CutAfter >= 0)
            count = std::min(count, fault.CutAfter - offset);
        if (fault.DripMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(fault.DripMs));
            // Each piece waits anew, so 10 bytes at one byte a piece sleep ten times.
            count = std::min<int64_t>(count, fault.DripBytes);
        }
        if (fault.StallAfter >= 0 && !*stalled) {
            if (offset >= fault.StallAfter) {
                *stalled = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(fault.StallMs));
            } else {
                // Ends this piece exactly at the stall point, so the next call starts there and
                // sleeps before sending on.
                count = std::min(count, fault.StallAfter - offset);
            }
        }
        if (count <= 0)
            return false; // the cut: the connection closes
        std::string buffer(static_cast<size_t>(count), '\0');
        // Reads at an explicit position, so no seek is needed. A short read is fine, since the
        // library calls again from the new offset; a file that has shrunk meanwhile breaks off the
        // body.
        const ssize_t got = ::pread(file->Handle, buffer.data(), buffer.size(),
                                    static_cast<off_t>(range.First + offset));
        if (got <= 0)
            return false;
        return Sink.write(buffer.data(), static_cast<size_t>(got));
    };
    const std::string type = ContentType(path);
    if (fault.NoLength) {
        Response.set_chunked_content_provider(
            type, [send, range](size_t Offset, httplib::DataSink& Sink) {
                // A chunked body has no announced length, so its end must be signalled here;
                // returning false would count as a failure instead.
                if (static_cast<int64_t>(Offset) >= range.Length) {
                    Sink.done();
                    return true;
                }
                return send(Offset, static_cast<size_t>(range.Length) - Offset, Sink);
            });
    } else {
        // The announced length stays that of the full range even when a cut is due, so the client
        // can notice the missing bytes.
        Response.set_content_provider(static_cast<size_t>(range.Length), type, send);
    }
}

} // namespace pelto::vendor
