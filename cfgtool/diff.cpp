#include "cfgtool/diff.hpp"

#include <algorithm>
#include <vector>

namespace cfgtool {

namespace {

constexpr std::size_t context = 3;

// The lines of a text, each with its line end; a last line without one
// gets the usual marker when it is shown.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

enum class Step { same, removed, added };

struct Edit {
  Step step;
  std::size_t line;  // in before for same and removed, in after for added
};

// A shortest edit script by the longest common subsequence; documents
// of menu.cfg have a few hundred lines, so the table stays small.
std::vector<Edit> edits(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  std::vector<unsigned> common((n + 1) * (m + 1), 0);
  auto at = [&](std::size_t i, std::size_t j) -> unsigned& { return common[i * (m + 1) + j]; };
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  std::vector<Edit> script;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      script.push_back({Step::same, i++});
      ++j;
    } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
      script.push_back({Step::removed, i++});
    } else {
      script.push_back({Step::added, j++});
    }
  }
  return script;
}

std::string range(std::size_t start, std::size_t count) {
  // A hunk that takes no line of a side names the line before it.
  const std::size_t first = count == 0 ? start : start + 1;
  return std::to_string(first) + (count == 1 ? "" : "," + std::to_string(count));
}

void add_line(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (!line.ends_with('\n')) out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string unified_diff(std::string_view before, std::string_view after, const std::string& before_name,
                         const std::string& after_name) {
  const std::vector<std::string_view> a = lines_of(before);
  const std::vector<std::string_view> b = lines_of(after);
  const std::vector<Edit> script = edits(a, b);
  std::string out;
  std::size_t k = 0;
  while (k < script.size()) {
    // The next change, with its context; changes closer than twice the
    // context share a hunk.
    while (k < script.size() && script[k].step == Step::same) ++k;
    if (k == script.size()) break;
    const std::size_t begin = k >= context ? k - context : 0;
    std::size_t last_change = k;
    for (std::size_t e = k; e < script.size() && e - last_change <= 2 * context; ++e) {
      if (script[e].step != Step::same) last_change = e;
    }
    const std::size_t end = std::min(script.size(), last_change + 1 + context);
    // Where the hunk begins on each side: the lines before it, counted.
    std::size_t a_start = 0;
    std::size_t b_start = 0;
    for (std::size_t e = 0; e < begin; ++e) {
      if (script[e].step != Step::added) ++a_start;
      if (script[e].step != Step::removed) ++b_start;
    }
    std::size_t a_count = 0;
    std::size_t b_count = 0;
    std::string body;
    for (std::size_t e = begin; e < end; ++e) {
      switch (script[e].step) {
        case Step::same:
          add_line(body, ' ', a[script[e].line]);
          ++a_count;
          ++b_count;
          break;
        case Step::removed:
          add_line(body, '-', a[script[e].line]);
          ++a_count;
          break;
        case Step::added:
          add_line(body, '+', b[script[e].line]);
          ++b_count;
          break;
      }
    }
    if (out.empty()) out = "--- " + before_name + "\n+++ " + after_name + "\n";
    out += "@@ -" + range(a_start, a_count) + " +" + range(b_start, b_count) + " @@\n" + body;
    k = end;
  }
  return out;
}

}  // namespace cfgtool
