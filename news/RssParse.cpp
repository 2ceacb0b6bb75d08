#include "news/RssParse.h"

#include "foundation/PrintableText.h"

#include <pugixml.hpp>

#include <algorithm>

namespace pelto {
namespace {

constexpr size_t ShortDateLength = 16;

char AsciiLower(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool IsItemName(std::string_view Name) {
    constexpr std::string_view item = "item";
    if (Name.size() != item.size())
        return false;
    for (size_t i = 0; i < item.size(); ++i)
        if (AsciiLower(Name[i]) != item[i])
            return false;
    return true;
}

// A feed's text as anything from a server is shown: its layout's line breaks and tabs as
// blanks, and no control character that could reach a label or a terminal.
std::string ChildText(const pugi::xml_node& Item, const char* Name) {
    std::string text = Item.child(Name).text().get();
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return PrintableText(text);
}

} // namespace

std::string ShortRssDate(std::string Date) {
    // Counted in characters, not bytes, so that a cut never splits one.
    size_t characters = 0;
    for (size_t i = 0; i < Date.size(); ++i) {
        if ((static_cast<unsigned char>(Date[i]) & 0xC0) == 0x80)
            continue;
        if (characters == ShortDateLength) {
            if (Date[i] == ' ')
                Date.resize(i);
            break;
        }
        ++characters;
    }
    return Date;
}

std::optional<TRssItems> ParseRssFeed(std::string_view Data) {
    pugi::xml_document document;
    // The document's own encoding: a byte order mark, UTF-16 without one, or a declared
    // Latin-1; UTF-8 otherwise.
    const pugi::xml_parse_result parsed =
        document.load_buffer(Data.data(), Data.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        return std::nullopt;
    TRssItems items;
    const pugi::xml_node channel = document.child("rss").child("channel");
    for (const pugi::xml_node& child : channel.children()) {
        if (child.type() != pugi::node_element || !IsItemName(child.name()))
            continue;
        TRssItem item;
        item.PubDate = ShortRssDate(ChildText(child, "pubDate"));
        item.Title = ChildText(child, "title");
        item.Link = ChildText(child, "link");
        item.Description = ChildText(child, "description");
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace pelto
