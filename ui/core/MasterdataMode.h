#pragma once

#include <cstdint>

// Which list the masterdata editor shows.
enum class MasterdataMode : std::int32_t {
    Molds = 0,
    Arms = 1,
};
