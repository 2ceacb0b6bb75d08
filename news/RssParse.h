#pragma once

#include "news/RssItem.h"

#include <optional>
#include <string_view>

namespace pelto {

// The items of an RSS 2.0 document, in feed order; the encoding is taken from its byte
// order mark or its declaration. A document without "rss" or "channel" has no items;
// data that is not XML gives nothing.
std::optional<TRssItems> ParseRssFeed(std::string_view Data);

// The date as shown: a date followed by a blank and more (the time and zone) keeps only
// its first 16 characters, the weekday, day, month and year.
std::string ShortRssDate(std::string Date);

} // namespace pelto
