/*
 * Supplies the engine's default clock and random sources and a calendar-to-TDateTime helper. The
 * clock turns Unix milliseconds into a day count. The seeded source keeps its counter in shared
 * storage, so every copy of the returned function advances the same sequence.
 */
#include "pdf/PdfTypes.h"

#include "utility/DateTime.h"
#include "utility/Random.h"

#include <memory>

namespace qpdf {

qul::TDateTime PdfSystemClockUTC()
{
    constexpr double kUnixEpochDay = 25569.0; // 1970-01-01
    // Milliseconds are divided by a day's 86400000; noon on 1970-01-01 (43200000 ms) gives
    // 25569.5.
    return kUnixEpochDay + double(qul::UnixMSTimeUTC()) / 86400000.0;
}

TPdfRandomSource PdfSystemRandom()
{
    return [] { return qul::NextRandom32(); };
}

TPdfRandomSource PdfSeededRandom(std::uint32_t seed)
{
    // splitmix64: the same seed gives the same sequence on every machine
    auto state = std::make_shared<std::uint64_t>(seed);
    return [state] {
        std::uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return std::uint32_t((z ^ (z >> 31)) >> 32);
    };
}

qul::TDateTime PdfEncodeDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Seconds of the day become milliseconds; 12:30:00 gives 45000000.
    return qul::DayTimeToDateTime(qul::DateToDayNumber(year, month, day),
                                  (hour * 3600 + minute * 60 + second) * 1000.0);
}

} // namespace qpdf
