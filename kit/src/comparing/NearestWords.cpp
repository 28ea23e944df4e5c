#include "ebomkit/NearestWords.h"

#include <algorithm>
#include <cctype>

namespace ebomkit {
namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The most edits a word of that length may carry and still be a likely typo.
size_t AllowedEdits(const std::string& word) { return std::min<size_t>(2, std::max<size_t>(1, word.size() / 3)); }

}  // namespace

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string ClosestWord(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& c : candidates) {
    size_t d = EditDistance(word, c);
    if (best.empty() || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return !best.empty() && bestDistance <= AllowedEdits(word) ? best : std::string();
}

std::vector<std::string> NearestWords(const std::string& word, const std::vector<std::string>& candidates,
                                      size_t limit) {
  const std::string lower = Lower(word);
  const size_t allowed = AllowedEdits(word);
  // Rank 0: equal but for case; 1 + edits: a likely typo; after them those
  // that begin with word but for case. Words far longer or shorter than word
  // cannot be a typo of it and are not measured.
  std::vector<std::pair<size_t, size_t>> ranked;  // rank, position in candidates
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::string& c = candidates[i];
    if (c == word) continue;
    if (Lower(c) == lower) {
      ranked.push_back({0, i});
      continue;
    }
    const size_t gap = c.size() > word.size() ? c.size() - word.size() : word.size() - c.size();
    if (gap <= allowed) {
      const size_t d = EditDistance(word, c);
      if (d <= allowed) {
        ranked.push_back({1 + d, i});
        continue;
      }
    }
    if (!word.empty() && c.size() > word.size() && Lower(c.substr(0, word.size())) == lower) {
      ranked.push_back({2 + allowed, i});  // the word is how it begins
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> nearest;
  for (const auto& r : ranked) {
    if (nearest.size() == limit) break;
    if (std::find(nearest.begin(), nearest.end(), candidates[r.second]) == nearest.end()) {
      nearest.push_back(candidates[r.second]);
    }
  }
  return nearest;
}

}  // namespace ebomkit
