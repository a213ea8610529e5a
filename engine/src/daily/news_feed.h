#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tavro::daily {

// The simulated news: each source publishes on its own deterministic rhythm, titles built from
// the engine's own templates (some in English, as published). Every item links to its source's
// home page: the engine invents no article address.
struct NewsSource {
    std::string id;  // the fault switch's name
    std::string name;
    std::string category;  // crypto or economy
    std::string homeUrl;
    std::string language;
};

struct NewsItem {
    std::string title;
    std::string url;
    std::int64_t publishedMs = 0;
    std::string source;  // the source's name
    std::string sourceId;
    std::string category;
    std::string language;
    std::string licence;
};

class NewsFeed {
  public:
    static const std::vector<NewsSource>& sources();
    // The items of `source` published in (fromMs, toMs], newest first.
    static std::vector<NewsItem> published(const NewsSource& source, std::int64_t fromMs,
                                           std::int64_t toMs);
};

}  // namespace tavro::daily
