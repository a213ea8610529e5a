#pragma once
// Local days of a user's IANA time zone: day keys, day bounds across changes of offset, and the
// days of a calendar month or Monday-first week.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace date {
class time_zone;
}

namespace tavro::journal {

class Zone {
  public:
    // Nothing when `name` is not a zone of the IANA database (never read as a path).
    static std::optional<Zone> find(const std::string& name);

    // "YYYY-MM-DD" of the local day holding `ms`.
    std::string dayKey(std::int64_t ms) const;
    // The first instant of the local day holding `ms`, and of the day after it.
    std::int64_t dayStart(std::int64_t ms) const;
    std::int64_t nextDayStart(std::int64_t ms) const;
    // The first instant of a local calendar day given as days since 1970-01-01.
    std::int64_t startOfDay(int daysSinceEpoch) const;
    // Local calendar day number (days since 1970-01-01) of `ms`.
    int localDay(std::int64_t ms) const;
    std::string name() const;

  private:
    explicit Zone(const date::time_zone* zone) : zone_(zone) {}
    const date::time_zone* zone_;
};

// The local days of the month (`month`) or the Monday-first week (`week`) that holds `anchorMs`.
std::vector<int> calendarDays(const Zone& zone, const std::string& mode, std::int64_t anchorMs);
// "YYYY-MM-DD" of a day number.
std::string dayKeyOf(int daysSinceEpoch);

}  // namespace tavro::journal
