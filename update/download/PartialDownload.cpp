/*
 * Names the partial file and its validator, and keeps the two together on disk. A validator is
 * picked from an answer's header, stored beside the partial file, and checked again when read
 * back, so that a resume works with a well-formed tag or date or with none.
 */
#include "update/download/PartialDownload.h"

#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/SmallFile.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/DurableFile.h"
#include "net/http/ResponseHeader.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace pelto {
namespace {

// A validator is a header value: an entity tag or a date, far below this.
constexpr size_t MaxValidatorSize = 512;

std::string ValidatorOf(const std::string& Partial) {
    return Partial + ValidatorSuffix;
}

// A link under the name goes too (itself, not what it names): it would be written through.
void RemoveValidator(const std::string& Partial) {
    std::error_code error;
    const std::string file = ValidatorOf(Partial);
    if (IsPlainFile(file) || std::filesystem::is_symlink(PathFromUtf8(file), error))
        std::filesystem::remove(PathFromUtf8(file), error);
}

// A date exactly as HttpDate writes one.
bool IsHttpDate(const std::string& Text) {
    const auto time = FindLastModified({"Last-Modified: " + Text});
    // Parsing and writing the date again must give the same text, which rejects other spellings
    // and trailing characters.
    return time && HttpDate(*time) == Text;
}

} // namespace

std::string PartialDownloadOf(const std::string& LocalFile) {
    return LocalFile + DownloadPartSuffix;
}

std::string AnswerValidator(const std::vector<std::string>& Header) {
    const std::string tag = FindStrongETag(Header);
    // The tag goes first because a date has a resolution of one second and can miss a quick
    // change.
    if (!tag.empty())
        return tag;
    const auto modified = FindLastModified(Header);
    return modified ? HttpDate(*modified) : std::string();
}

void RemovePartialDownload(const std::string& Partial) {
    std::error_code error;
    if (IsPlainFile(Partial))
        std::filesystem::remove(PathFromUtf8(Partial), error);
    RemoveValidator(Partial);
}

TStatus StoreValidator(const std::string& Partial, const std::string& Validator) {
    // The old validator goes before anything can fail, so it never stands beside bytes of another
    // answer.
    RemoveValidator(Partial);
    if (Validator.empty())
        return {};
    const std::string file = ValidatorOf(Partial);
    bool written = false;
    {
        // The inner scope closes the stream before the file is flushed to the medium by name.
        std::ofstream out(PathFromUtf8(file), std::ios::binary | std::ios::trunc);
        out << Validator << '\n';
        written = static_cast<bool>(out.flush());
    }
    if (written && platform::FlushFileToMedium(file))
        return {};
    // A half-written validator, or one that may not last, is dropped rather than left for a later
    // resume.
    RemoveValidator(Partial);
    return Fail(EFailure::LocalFile,
                Format("Cannot keep the validator of %s: %s", Partial,
                       written ? "the medium did not take it" : "it cannot be written"));
}

std::string StoredValidator(const std::string& Partial) {
    std::string content;
    if (ReadSmallFile(ValidatorOf(Partial), MaxValidatorSize, content) != sfRead)
        return {};
    if (!content.empty() && content.back() == '\n')
        content.pop_back();
    // The content is checked for form again because the file may have changed since it was stored.
    if (IsStrongETag(content) || IsHttpDate(content))
        return content;
    WriteLog(Format("The validator kept for %s is not one; not used", Partial));
    return {};
}

} // namespace pelto
