#pragma once
// The eight RxQual classes of GSM with the bit error rate each stands for.

#include <array>
#include <string_view>

namespace common {

// Indexed by RxQual 0 to 7; the point is always ".".
inline constexpr std::array<std::string_view, 8> RxQualBerText = {
    "0.14%", "0.28%", "0.57%", "1.13%", "2.26%", "4.53%", "9.05%", "18.10%"};

}  // namespace common
