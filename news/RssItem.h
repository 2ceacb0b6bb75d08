#pragma once

#include <string>
#include <vector>

namespace pelto {

// One news item as the feed gives it; missing elements are empty.
struct TRssItem {
    std::string PubDate; // weekday, day, month and year when the feed adds a time after them
    std::string Title;
    std::string Link;        // as the feed wrote it: not checked here
    std::string Description; // kept, not shown
};

using TRssItems = std::vector<TRssItem>;

} // namespace pelto
