#include "mapfile/text_scan.h"

#include <cstdint>
#include <limits>

#include "mapfile/format.h"

namespace varez::mapfile {

void ExtractUnsignedAsStream(std::string_view text, unsigned int& value) {
  const std::string_view number = format::SkipSpace(text);
  if (number.empty()) return;  // the stream's sentry fails first

  std::size_t i = 0;
  bool negative = false;
  if (number[i] == '-' || number[i] == '+') {
    negative = number[i] == '-';
    ++i;
  }

  constexpr std::uint64_t kMax = std::numeric_limits<unsigned int>::max();
  std::uint64_t magnitude = 0;
  bool any_digit = false;
  bool overflow = false;
  for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
    any_digit = true;
    if (!overflow) {
      magnitude = magnitude * 10 + static_cast<unsigned>(number[i] - '0');
      overflow = magnitude > kMax;
    }
  }

  if (!any_digit) {
    value = 0;
  } else if (overflow) {
    value = static_cast<unsigned int>(kMax);
  } else {
    const auto result = static_cast<unsigned int>(magnitude);
    value = negative ? 0u - result : result;
  }
}

}  // namespace varez::mapfile
