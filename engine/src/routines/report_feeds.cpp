#include "routines/report_feeds.h"

namespace tavro::routines {

nlohmann::json feedBlock(const std::string& blockId, const std::vector<std::string>&, std::int64_t,
                         std::int64_t) {
    nlohmann::json block = {{"id", blockId}, {"status", "unavailable"}, {"sources", nlohmann::json::array()}};
    if (blockId == "news") {
        block["note"] = "ce moteur local ne relève pas encore d'actualités";
        block["items"] = nlohmann::json::array();
    } else {
        block["note"] = "ce moteur local ne relève pas encore d'agenda économique";
        block["events"] = nlohmann::json::array();
    }
    return block;
}

}  // namespace tavro::routines
