#include "update/FlarmNetCatalogue.h"

#include "update/CatalogueFetch.h"
#include "update/DownloadAddresses.h"
#include "update/ServerFileName.h"
#include "update/TextLines.h"

namespace pelto {

std::string FlarmFileFromPage(const std::string& Page) {
    std::string text;
    for (const std::string& line : TextToLines(Page)) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    static constexpr std::string_view marker = "<a href=\"";
    const size_t found = text.find(marker);
    if (found == std::string::npos)
        return {};
    std::string name = text.substr(found + marker.size(), 12);
    return AcceptServerFileName(name, "FlarmNet file") ? name : std::string();
}

std::string GetLatestFlarmFile() {
    std::string page;
    if (!FetchCatalogue(GetFlarmPageUrl(), page))
        return {};
    return FlarmFileFromPage(page);
}

} // namespace pelto
