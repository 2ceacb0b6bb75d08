// libFuzzer target: the fuzz input is a message catalogue (.mo). One that the check passes
// is handed to the catalogue reader as the program does, and looked up in.
#include "settings/MoCatalogue.h"

#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/message.hpp>
#include <locale>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view data(reinterpret_cast<const char*>(Data), Size);
    if (!pelto::IsSoundMoCatalogue(data))
        return 0;
    const std::vector<char> bytes(data.begin(), data.end());
    boost::locale::gnu_gettext::messages_info info;
    info.language = "de";
    info.encoding = "UTF-8";
    info.paths = {"/locale"};
    info.domains = {boost::locale::gnu_gettext::messages_info::domain("default")};
    info.callback = [&bytes](const std::string&, const std::string&) { return bytes; };
    try {
        auto* facet = boost::locale::gnu_gettext::create_messages_facet<char>(info);
        const std::locale holder(std::locale::classic(), facet);
        const int domain = facet->domain("default");
        if (domain >= 0)
            for (const char* text : {"Settings", "Update", "x", "\x04", "Pelto Updater"})
                for (int n : {0, 1, 2, 5, 11, 101, -1}) {
                    facet->get(domain, nullptr, text);
                    facet->get(domain, "Menu", text, n);
                }
    } catch (const std::exception&) {
        // refused by the reader: character set unknown, plural rule unreadable
    }
    return 0;
}
