#include "health/health_area.h"

#include "app/areas.h"
#include "health/health_record.h"

namespace tavro::health {

void install(app::Areas& areas) {
    // The record never changes while the engine runs: encode it once.
    const auto& body = areas.own<const std::string>(healthRecord(areas.options.dataDir).dump());
    areas.router.get("/api/health", {.access = http::Access::open}, [&body](const http::Request&) {
        return http::Response::raw(body, "application/json; charset=utf-8");
    });
}

}  // namespace tavro::health
