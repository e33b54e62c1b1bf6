/*
 * Gives today's local date as packed yyyymmdd digits, unless a stored override text is non-empty.
 */
#include "popups/today.h"

#include <ctime>

#include "app/packed_digits.h"
#include "console/text_helpers.h"

namespace {
Text TodayOverride;
}

Text TodayPackedDate() {
    if (!TodayOverride.empty()) return TodayOverride;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections; the sum is the eight
    // digits yyyymmdd.
    const double number =
        (local.tm_year + 1900) * 10000.0 + (local.tm_mon + 1) * 100.0 + local.tm_mday;
    return PackDigits(ZeroPadNumber(number, 8));
}

void SetTodayOverride(const Text& packed) {
    TodayOverride = packed;
}
