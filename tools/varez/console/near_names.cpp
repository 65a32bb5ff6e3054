/*
 * Finds known words close to a mistyped one. Closeness builds on EditDistance and gives a word
 * that begins with the typed text a distance of at most one. Nearest keeps the single best match,
 * while NearNames collects the matches, sorts them by distance and cuts the list.
 */
#include "console/near_names.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace varez_tool {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The distance, with a word that begins with what was typed counted as one.
std::size_t Closeness(const std::string& typed, const std::string& word) {
  const std::string a = Lower(typed);
  const std::string b = Lower(word);
  std::size_t distance = EditDistance(a, b);
  // Typed "sel" is three edits from "select" but counts as one. A single typed letter gets no such
  // credit.
  if (a.size() >= 2 && b.rfind(a, 0) == 0) distance = std::min<std::size_t>(distance, 1);
  return distance;
}

}  // namespace

std::size_t EditDistance(const std::string& typed, const std::string& word) {
  const std::string a = Lower(typed);
  const std::string b = Lower(word);
  // d[i][j] is the distance between the first i letters of a and the first j of b, so column 0
  // holds pure deletions and row 0 pure insertions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two adjacent letters swapped cost one edit instead of two: "hsow" against "show" takes
      // d[0][0] + 1 = 1 at i = j = 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string Nearest(const std::string& typed, const std::vector<std::string>& known) {
  std::string best;
  std::size_t best_distance = 3;
  for (const std::string& word : known) {
    const std::size_t distance = Closeness(typed, word);
    const std::size_t allowed = word.size() <= 4 ? 1 : 2;
    // Only a strictly smaller distance replaces the best, so on a tie the earlier known word
    // stays.
    if (distance <= allowed && distance < best_distance) {
      best = word;
      best_distance = distance;
    }
  }
  return best;
}

std::vector<std::string> NearNames(const std::string& typed, const std::vector<std::string>& known,
                                   std::size_t limit) {
  // Up to 8 typed letters allow 2 edits; 12 allow 4.
  const std::size_t allowed = std::max<std::size_t>(2, typed.size() / 3);
  std::vector<std::pair<std::size_t, std::string>> near;
  for (const std::string& word : known) {
    const std::size_t distance = Closeness(typed, word);
    if (distance <= allowed) near.emplace_back(distance, word);
  }
  // Stable, so words at equal distance keep their order in `known`.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& entry : near) {
    if (names.size() == limit) break;
    // A word listed twice in `known` takes only one place of the limit.
    if (std::find(names.begin(), names.end(), entry.second) == names.end()) {
      names.push_back(entry.second);
    }
  }
  return names;
}

}  // namespace varez_tool
