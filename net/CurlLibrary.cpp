// The curl_* functions the program calls, each handing over to libcurl, which the first
// call loads (see CMakeLists.txt).
#define CURL_DISABLE_TYPECHECK // the type-checking macros would rename the definitions below
#include "foundation/platform/SystemLibrary.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdarg>
#include <mutex>

// The one list behind both the pointer table and the binding. A further curl function needs an
// entry here and a forwarding definition below; an entry that the installed libcurl lacks makes
// the whole library refused.
#define PELTO_CURL_FUNCTIONS(X)                                                                    \
    X(curl_global_init)                                                                            \
    X(curl_easy_init)                                                                              \
    X(curl_easy_cleanup)                                                                           \
    X(curl_easy_reset)                                                                             \
    X(curl_easy_setopt)                                                                            \
    X(curl_easy_getinfo)                                                                           \
    X(curl_easy_pause)                                                                             \
    X(curl_easy_strerror)                                                                          \
    X(curl_multi_init)                                                                             \
    X(curl_multi_cleanup)                                                                          \
    X(curl_multi_add_handle)                                                                       \
    X(curl_multi_remove_handle)                                                                    \
    X(curl_multi_perform)                                                                          \
    X(curl_multi_poll)                                                                             \
    X(curl_multi_wakeup)                                                                           \
    X(curl_multi_info_read)                                                                        \
    X(curl_slist_append)                                                                           \
    X(curl_slist_free_all)                                                                         \
    X(curl_url)                                                                                    \
    X(curl_url_cleanup)                                                                            \
    X(curl_url_set)                                                                                \
    X(curl_url_get)                                                                                \
    X(curl_getdate)                                                                                \
    X(curl_free)

namespace {

// One pointer for each listed name, with its type taken from curl's own header: X(curl_free)
// becomes decltype(&::curl_free) curl_free = nullptr. The forwarders can then not drift from the
// declared signatures.
struct TCurlFunctions {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a name, which parentheses would break.
#define PELTO_CURL_POINTER(name) decltype(&::name) name = nullptr;
    PELTO_CURL_FUNCTIONS(PELTO_CURL_POINTER)
#undef PELTO_CURL_POINTER
};

// A plain struct, written only during the one Load. Readers reach it through Curl, after Loaded
// has been seen true.
TCurlFunctions Functions;
std::atomic<bool> Loaded{false};

// Binds every function or none: a libcurl without one of them is refused as a whole.
bool Bind(void* Library) {
    // Filled aside first, so an early return leaves Functions untouched.
    TCurlFunctions bound;
// Runs once for each listed name, with #name as the symbol to look up. The return inside it leaves
// Bind itself at the first symbol that is missing.
#define PELTO_CURL_BIND(name)                                                                      \
    bound.name = reinterpret_cast<decltype(bound.name)>(                                           \
        pelto::platform::LibrarySymbol(Library, PELTO_CURL_SONAME, #name));                        \
    if (!bound.name)                                                                               \
        return false;
    PELTO_CURL_FUNCTIONS(PELTO_CURL_BIND)
#undef PELTO_CURL_BIND
    Functions = bound;
    return true;
}

void Load() {
    // Never unloaded: its threads (the resolver) and handles may outlive any caller.
    void* library = pelto::platform::OpenSystemLibrary(PELTO_CURL_SONAME);
    // On failure Loaded just stays false, which is what the forwarders test for through Curl.
    if (library && Bind(library))
        Loaded.store(true, std::memory_order_release);
}

// The gate that the forwarders go through. The first call loads the library while other threads
// arriving meanwhile wait in call_once. Load returns normally even when it fails, so there is no
// second attempt: after a failure this is null for the rest of the process.
const TCurlFunctions* Curl() {
    static std::once_flag once;
    std::call_once(once, Load);
    // The acquire pairs with the release in Load, so a reader that sees true also sees the filled
    // table.
    return Loaded.load(std::memory_order_acquire) ? &Functions : nullptr;
}

} // namespace

// Without libcurl nothing can be created; every function that needs a handle is then only
// ever given a null one, and answers as libcurl does for that.
#define PELTO_CURL_EXPORT extern "C"

// This definition and those below carry libcurl's own names, so the program's calls link to them.
// The member call goes through the bound pointer into the library and does not come back here.
PELTO_CURL_EXPORT CURLcode curl_global_init(long Flags) {
    const auto* curl = Curl();
    return curl ? curl->curl_global_init(Flags) : CURLE_FAILED_INIT;
}

PELTO_CURL_EXPORT CURL* curl_easy_init() {
    const auto* curl = Curl();
    return curl ? curl->curl_easy_init() : nullptr;
}

// Without libcurl there is nothing to release, since curl_easy_init has given out only null.
PELTO_CURL_EXPORT void curl_easy_cleanup(CURL* Handle) {
    if (const auto* curl = Curl())
        curl->curl_easy_cleanup(Handle);
}

PELTO_CURL_EXPORT void curl_easy_reset(CURL* Handle) {
    if (const auto* curl = Curl())
        curl->curl_easy_reset(Handle);
}

// The one argument after the option has the type the option's number range names.
PELTO_CURL_EXPORT CURLcode curl_easy_setopt(CURL* Handle, CURLoption Option, ...) {
    // Tested before va_start, so the early return owes no va_end.
    const auto* curl = Curl();
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list arguments;
    // The declaration is libcurl's: an enum before the ellipsis, which libcurl's own
    // definition starts its list from the same way.
    va_start(arguments, Option); // NOLINT(clang-diagnostic-varargs)
    // A variable argument list cannot be passed on to another variadic function, so the one
    // argument is taken out and given again. va_arg must name its real type, which the option's
    // number tells: CURLOPT_TIMEOUT is 13 and takes a long, CURLOPT_URL is 10002 and a pointer,
    // CURLOPT_WRITEFUNCTION is 20011 and a function pointer. The last branch is left with the
    // object range and everything from the blobs up.
    CURLcode result;
    // curl_off_t is a long on 64-bit systems only.
    if (Option < CURLOPTTYPE_OBJECTPOINT)
        // NOLINTNEXTLINE(bugprone-branch-clone)
        result = curl->curl_easy_setopt(Handle, Option, va_arg(arguments, long));
    else if (Option >= CURLOPTTYPE_OFF_T && Option < CURLOPTTYPE_BLOB)
        result = curl->curl_easy_setopt(Handle, Option, va_arg(arguments, curl_off_t));
    else if (Option >= CURLOPTTYPE_FUNCTIONPOINT && Option < CURLOPTTYPE_OFF_T)
        result = curl->curl_easy_setopt(Handle, Option, va_arg(arguments, void (*)()));
    else // objects, texts, lists and blobs
        result = curl->curl_easy_setopt(Handle, Option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every piece of information is written through a pointer.
PELTO_CURL_EXPORT CURLcode curl_easy_getinfo(CURL* Handle, CURLINFO Info, ...) {
    const auto* curl = Curl();
    if (!curl)
        return CURLE_FAILED_INIT;
    // One void* serves for long*, double* or char** alike, because the pointer is only handed on
    // and libcurl decides from Info what to write through it.
    va_list arguments;
    va_start(arguments, Info); // NOLINT(clang-diagnostic-varargs): as above
    const CURLcode result = curl->curl_easy_getinfo(Handle, Info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// The fallback differs from that of curl_easy_setopt: this is the code libcurl gives for pausing a
// null handle.
PELTO_CURL_EXPORT CURLcode curl_easy_pause(CURL* Handle, int Mask) {
    const auto* curl = Curl();
    return curl ? curl->curl_easy_pause(Handle, Mask) : CURLE_BAD_FUNCTION_ARGUMENT;
}

// The fallback is a string literal, so as with libcurl's own texts the caller must not free it.
PELTO_CURL_EXPORT const char* curl_easy_strerror(CURLcode Code) {
    const auto* curl = Curl();
    return curl ? curl->curl_easy_strerror(Code) : "libcurl could not be loaded";
}

// A null here is what callers have to check; the other multi functions then answer
// CURLM_BAD_HANDLE.
PELTO_CURL_EXPORT CURLM* curl_multi_init() {
    const auto* curl = Curl();
    return curl ? curl->curl_multi_init() : nullptr;
}

PELTO_CURL_EXPORT CURLMcode curl_multi_cleanup(CURLM* Multi) {
    const auto* curl = Curl();
    return curl ? curl->curl_multi_cleanup(Multi) : CURLM_BAD_HANDLE;
}

PELTO_CURL_EXPORT CURLMcode curl_multi_add_handle(CURLM* Multi, CURL* Handle) {
    const auto* curl = Curl();
    return curl ? curl->curl_multi_add_handle(Multi, Handle) : CURLM_BAD_HANDLE;
}

PELTO_CURL_EXPORT CURLMcode curl_multi_remove_handle(CURLM* Multi, CURL* Handle) {
    const auto* curl = Curl();
    return curl ? curl->curl_multi_remove_handle(Multi, Handle) : CURLM_BAD_HANDLE;
}

// Without libcurl, Running is not written, so the result has to be looked at before the count.
PELTO_CURL_EXPORT CURLMcode curl_multi_perform(CURLM* Multi, int* Running) {
    const auto* curl = Curl();
    return curl ? curl->curl_multi_perform(Multi, Running) : CURLM_BAD_HANDLE;
}

// Without libcurl this returns at once instead of sleeping for TimeoutMs, and Ready is left as it
// was.
PELTO_CURL_EXPORT CURLMcode curl_multi_poll(CURLM* Multi, curl_waitfd Extra[], unsigned ExtraCount,
                                            int TimeoutMs, int* Ready) {
    const auto* curl = Curl();
    return curl ? curl->curl_multi_poll(Multi, Extra, ExtraCount, TimeoutMs, Ready)
                : CURLM_BAD_HANDLE;
}

// libcurl allows this from another thread while Multi is being polled. Curl holds no lock during
// the forwarded call, so a thread asleep in curl_multi_poll does not hold this one up.
PELTO_CURL_EXPORT CURLMcode curl_multi_wakeup(CURLM* Multi) {
    const auto* curl = Curl();
    return curl ? curl->curl_multi_wakeup(Multi) : CURLM_BAD_HANDLE;
}

// Null also means that no message is waiting, so a loop that drains messages simply ends; Left is
// not written in the fallback.
PELTO_CURL_EXPORT CURLMsg* curl_multi_info_read(CURLM* Multi, int* Left) {
    const auto* curl = Curl();
    return curl ? curl->curl_multi_info_read(Multi, Left) : nullptr;
}

// Null means failure, as in libcurl, where the old List then still belongs to the caller. Storing
// the result straight over the only pointer to it would lose the list.
PELTO_CURL_EXPORT curl_slist* curl_slist_append(curl_slist* List, const char* Text) {
    const auto* curl = Curl();
    return curl ? curl->curl_slist_append(List, Text) : nullptr;
}

PELTO_CURL_EXPORT void curl_slist_free_all(curl_slist* List) {
    if (const auto* curl = Curl())
        curl->curl_slist_free_all(List);
}

PELTO_CURL_EXPORT CURLU* curl_url() {
    const auto* curl = Curl();
    return curl ? curl->curl_url() : nullptr;
}

PELTO_CURL_EXPORT void curl_url_cleanup(CURLU* Url) {
    if (const auto* curl = Curl())
        curl->curl_url_cleanup(Url);
}

// libcurl copies Text, so the caller keeps ownership of it.
PELTO_CURL_EXPORT CURLUcode curl_url_set(CURLU* Url, CURLUPart Part, const char* Text,
                                         unsigned Flags) {
    const auto* curl = Curl();
    return curl ? curl->curl_url_set(Url, Part, Text, Flags) : CURLUE_BAD_HANDLE;
}

// Later libcurl versions take a const handle.
template <class> struct TFirstParameter;
// Takes the first parameter's type out of the declared function pointer: CURLU* with one header,
// const CURLU* with another. The definition of curl_url_get must repeat the header's declaration
// exactly, or the two would conflict under C linkage.
template <class Result, class First, class... Rest>
struct TFirstParameter<Result (*)(First, Rest...)> {
    using Type = First;
};
using TUrlGetHandle = TFirstParameter<decltype(&::curl_url_get)>::Type;

// On success the text belongs to the caller, who gives it back with curl_free. The fallback does
// not write Text.
PELTO_CURL_EXPORT CURLUcode curl_url_get(TUrlGetHandle Url, CURLUPart Part, char** Text,
                                         unsigned Flags) {
    const auto* curl = Curl();
    return curl ? curl->curl_url_get(Url, Part, Text, Flags) : CURLUE_BAD_HANDLE;
}

// -1 is also libcurl's answer for a date it cannot parse, so callers need only one test.
PELTO_CURL_EXPORT time_t curl_getdate(const char* Text, const time_t* Unused) {
    const auto* curl = Curl();
    return curl ? curl->curl_getdate(Text, Unused) : -1;
}

// What libcurl allocated, such as the text from curl_url_get, goes back to libcurl's own
// deallocator, which need not be the program's free.
PELTO_CURL_EXPORT void curl_free(void* Pointer) {
    if (const auto* curl = Curl())
        curl->curl_free(Pointer);
}
