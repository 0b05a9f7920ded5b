#include "cfgtool/check.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "cfgtool/codepage.hpp"
#include "config/item_reader.hpp"
#include "config/menu_config.hpp"

namespace cfgtool {

namespace {

using Kind = Finding::Kind;
using Severity = Finding::Severity;
using Ending = config::ItemSpan::Ending;
using namespace std::string_literals;

struct KindRow {
  Kind kind;
  Severity severity;
};

// Whether each finding keeps zmenu from reading the file as intended.
constexpr std::array<KindRow, 20> kinds = {{
    {Kind::too_few_items, Severity::error},
    {Kind::items_shifted, Severity::error},
    {Kind::lf_only, Severity::error},
    {Kind::lone_lf, Severity::error},
    {Kind::cr_only, Severity::note},
    {Kind::lone_cr, Severity::note},
    {Kind::bare_comma, Severity::error},
    {Kind::comma_after_quote, Severity::error},
    {Kind::text_after_quote, Severity::error},
    {Kind::quote_never_closed, Severity::error},
    {Kind::quote_spans_lines, Severity::error},
    {Kind::quote_in_bare_item, Severity::error},
    {Kind::ctrl_z_early, Severity::error},
    {Kind::ctrl_z_after_last, Severity::note},
    {Kind::extra_items, Severity::error},
    {Kind::empty_extra_items, Severity::note},
    {Kind::looks_like_utf8, Severity::error},
    {Kind::control_character, Severity::note},
    {Kind::nul_dropped, Severity::note},
    {Kind::more_of_the_same, Severity::note},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kinds.size(); ++i)
        if (static_cast<std::size_t>(kinds[i].kind) != i) return false;
      return true;
    }(),
    "one row per kind, in the order of the enumeration");

constexpr Severity severity_of(Kind kind) { return kinds[static_cast<std::size_t>(kind)].severity; }

// Findings of one kind beyond this many are summed up in one line.
constexpr int shown_per_kind = 3;
constexpr std::size_t shown_text_length = 40;

constexpr char cr = '\r';
constexpr char lf = '\n';

// Where each line begins; a CR LF, a lone CR and a lone LF each end one, as
// a person's editor shows them.
class Lines {
 public:
  Lines(std::string_view bytes, std::size_t limit) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const bool counted = i < limit;
      if (bytes[i] == cr && i + 1 < bytes.size() && bytes[i + 1] == lf) {
        if (counted) ++cr_lf;
        ++i;
      } else if (bytes[i] == cr) {
        if (counted) lone_cr.push_back(i);
      } else if (bytes[i] == lf) {
        if (counted) lone_lf.push_back(i);
      } else {
        continue;
      }
      starts_.push_back(i + 1);
    }
    count = static_cast<long>(starts_.back() == bytes.size() && bytes.size() > 0 ? starts_.size() - 1 : starts_.size());
  }

  long line(std::size_t offset) const {
    return static_cast<long>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
  }
  long column(std::size_t offset) const {
    return static_cast<long>(offset - starts_[static_cast<std::size_t>(line(offset) - 1)]) + 1;
  }

  long cr_lf = 0;
  std::vector<std::size_t> lone_cr;
  std::vector<std::size_t> lone_lf;
  long count = 0;

 private:
  std::vector<std::size_t> starts_;
};

// A text of the file for a message: UTF-8 glyphs, control bytes as
// escapes (a file's bytes never reach the terminal as control sequences),
// long texts cut.
std::string shown(std::string_view cp850) {
  std::string out = "'";
  for (std::size_t i = 0; i < cp850.size(); ++i) {
    if (i == shown_text_length) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(cp850[i]);
    if (byte == cr) {
      out += "\\r";
    } else if (byte == lf) {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += to_utf8(cp850.substr(i, 1));
    }
  }
  return out + "'";
}

std::string item_name(std::size_t index) {
  if (index >= static_cast<std::size_t>(config::item_count))
    return "item " + std::to_string(index + 1) + " (after the last, ignored)";
  return config::describe(config::item_place(static_cast<int>(index) + 1)) + " (item " + std::to_string(index + 1) +
         ")";
}

// True for text that reads as UTF-8 with at least one character beyond
// ASCII: most likely typed in a UTF-8 editor, and shown wrongly by zmenu.
bool looks_like_utf8(std::string_view text) {
  bool multibyte = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_character_at(text, i).size();
    if (length == 0) return false;
    multibyte = multibyte || length > 1;
    i += length;
  }
  return multibyte;
}

// The UTF-8 text as code page 850 would show the same characters, or the
// text itself when one has no form.
std::string as_typed(std::string_view utf8) {
  try {
    return to_cp850(utf8);
  } catch (const TextError&) {
    return std::string(utf8);
  }
}

class Checker {
 public:
  explicit Checker(std::string_view bytes) : bytes_(bytes) {}

  CheckReport run() {
    platform::ByteStream stream = platform::ByteStream::from_string(std::string(bytes_));
    config::ItemReader reader(stream);
    std::vector<config::ItemSpan> spans;
    while (std::optional<std::string> item = reader.next()) {
      report_.items.push_back(std::move(*item));
      spans.push_back(reader.span());
    }
    const std::size_t limit = reader.ended_by_ctrl_z() ? reader.offset() : bytes_.size();
    const Lines lines(bytes_, limit);
    lines_ = &lines;
    report_.lines = lines.count;

    line_ends(lines);
    for (std::size_t i = 0; i < spans.size(); ++i) item(i, spans[i]);
    shift(spans);
    count(spans, reader.ended_by_ctrl_z(), limit);

    std::stable_sort(found_.begin(), found_.end(),
                     [](const Located& a, const Located& b) { return a.offset < b.offset; });
    std::map<Kind, int> seen;
    std::map<Kind, int> hidden;
    std::map<Kind, std::string> last_shown;
    for (Located& f : found_) {
      if (++seen[f.finding.kind] > shown_per_kind) {
        ++hidden[f.finding.kind];
      } else {
        last_shown[f.finding.kind] = std::to_string(f.finding.line) + ":" + std::to_string(f.finding.column);
        report_.findings.push_back(std::move(f.finding));
      }
    }
    for (const auto& [kind, n] : hidden) {
      add_whole_file(Kind::more_of_the_same, std::to_string(n) + " more like the " + severity_name(severity_of(kind)) +
                                                 " at " + last_shown[kind]);
    }
    return std::move(report_);
  }

 private:
  struct Located {
    std::size_t offset;
    Finding finding;
  };

  static std::string severity_name(Severity severity) { return severity == Severity::error ? "error" : "note"; }

  void add(Kind kind, std::size_t offset, std::string message) {
    // The end of the file is shown as its last byte, on the last line.
    if (offset >= bytes_.size() && !bytes_.empty()) offset = bytes_.size() - 1;
    found_.push_back(Located{
        offset, Finding{kind, severity_of(kind), lines_->line(offset), lines_->column(offset), std::move(message)}});
  }

  void add_whole_file(Kind kind, std::string message) {
    report_.findings.push_back(Finding{kind, severity_of(kind), 0, 0, std::move(message)});
  }

  void line_ends(const Lines& lines) {
    const bool lone_lf = !lines.lone_lf.empty();
    const bool lone_cr = !lines.lone_cr.empty();
    if (lone_lf && lines.cr_lf == 0 && !lone_cr) {
      add(Kind::lf_only, lines.lone_lf.front(),
          "the lines end in LF alone, as a Linux editor writes them; zmenu needs CR LF, and without the CR "
          "its items run together (unix2dos mends it)");
      return;
    }
    if (lone_cr && lines.cr_lf == 0 && !lone_lf) {
      add(Kind::cr_only, lines.lone_cr.front(),
          "the lines end in CR alone; zmenu reads them, but most editors on Linux show one long line");
      return;
    }
    for (const std::size_t at : lines.lone_lf) add(Kind::lone_lf, at, "this line ends in LF alone; zmenu needs CR LF");
    for (const std::size_t at : lines.lone_cr)
      add(Kind::lone_cr, at, "this line ends in CR alone (zmenu takes it as a line end)");
  }

  void item(std::size_t index, const config::ItemSpan& span) {
    const std::string_view raw = bytes_.substr(span.begin, span.end - span.begin);
    const std::string& text = report_.items[index];
    if (span.quoted) {
      quoted(index, span, raw);
    } else {
      if (span.ending == Ending::comma) {
        add(Kind::bare_comma, span.end,
            "the comma ends the unquoted item " + shown(text) +
                ", and the rest of the line is read as the next item, so every later item moves one place; "
                "put the text in double quotes to keep the comma");
      }
      if (const auto q = raw.find('"'); q != std::string_view::npos) {
        add(Kind::quote_in_bare_item, span.begin + q,
            "a double quote inside the unquoted item " + shown(text) +
                " is taken as text (an item is quoted only when its first character is the quote)");
      }
    }
    if (raw.find('\0') != std::string_view::npos) {
      add(Kind::nul_dropped, span.begin + raw.find('\0'), "NUL characters in this item are dropped");
    }
    if (looks_like_utf8(text)) {
      add(Kind::looks_like_utf8, span.begin,
          "the text " + shown(as_typed(text)) + " is UTF-8; zmenu reads code page 850 and shows " + shown(text) +
              " (zmenu-cfg import converts a UTF-8 document)");
    }
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && byte != cr && byte != lf) || byte == 0x7F;
    });
    if (control) add(Kind::control_character, span.begin, "the text " + shown(text) + " holds a control character");
  }

  void quoted(std::size_t index, const config::ItemSpan& span, std::string_view raw) {
    const std::string& text = report_.items[index];
    if (!span.closed) {
      add(Kind::quote_never_closed, span.begin,
          "the double quote that opens " + item_name(index) + " is never closed: the item runs to the end of the file");
      return;
    }
    if (raw.find_first_of("\r\n") != std::string_view::npos) {
      add(Kind::quote_spans_lines, span.begin,
          "the double quote that opens " + item_name(index) + " is closed only on line " +
              std::to_string(lines_->line(span.end - 1)) + ", so the line ends between are part of its text " +
              shown(text) + " (a closing quote missing?)");
    }
    if (span.ending == Ending::comma) {
      add(Kind::comma_after_quote, span.next - 1,
          "a comma after the closing quote: the next item follows on the same line, so every later item moves one "
          "place");
    } else if (span.ending == Ending::left && bytes_[span.next] != lf) {
      add(Kind::text_after_quote, span.next,
          "text after the closing quote of " + item_name(index) + " is read as the next item");
    }
  }

  // Where an item's text begins: a bare item drops the line feeds, blanks,
  // tabs and NULs before it, so a lone LF that ends the line before does not
  // put the item there.
  std::size_t content_start(const config::ItemSpan& span) const {
    if (span.quoted) return span.begin;
    const std::size_t first = bytes_.substr(span.begin, span.end - span.begin).find_first_not_of("\n \t\0"s);
    return first == std::string_view::npos ? span.begin : span.begin + first;
  }

  // Where the items first leave their lines: from there each line is read
  // as another item than its place in the file says.
  void shift(const std::vector<config::ItemSpan>& spans) {
    const std::size_t checked = std::min(spans.size(), static_cast<std::size_t>(config::item_count));
    for (std::size_t i = 0; i < checked; ++i) {
      const long line = lines_->line(content_start(spans[i]));
      const long expected = static_cast<long>(i) + 1;
      if (line == expected) continue;
      const long off = line > expected ? line - expected : expected - line;
      add(Kind::items_shifted, content_start(spans[i]),
          "from here the items are " + std::to_string(off) + (off == 1 ? " place" : " places") + " off: line " +
              std::to_string(line) + " is read as " + item_name(i) + ", which belongs on line " +
              std::to_string(expected));
      return;
    }
  }

  void count(const std::vector<config::ItemSpan>& spans, bool ctrl_z, std::size_t limit) {
    const std::size_t total = static_cast<std::size_t>(config::item_count);
    if (ctrl_z) {
      const std::size_t after = bytes_.size() - limit - 1;
      const std::string rest = after == 0 ? "" : "; the " + std::to_string(after) + " bytes after it are ignored";
      if (spans.size() < total)
        add(Kind::ctrl_z_early, limit, "a Ctrl-Z ends the file for zmenu here" + rest);
      else
        add(Kind::ctrl_z_after_last, limit, "a Ctrl-Z after the last item ends the file" + rest);
    }
    if (spans.size() < total) {
      add(Kind::too_few_items, limit,
          "zmenu finds " + std::to_string(spans.size()) +
              " of the 315 items and stops with \"Input past end of file\"");
    } else if (spans.size() > total) {
      const auto extra = spans.begin() + static_cast<std::ptrdiff_t>(total);
      const bool empty = std::all_of(report_.items.begin() + static_cast<std::ptrdiff_t>(total), report_.items.end(),
                                     [](const std::string& text) { return text.empty(); });
      add(empty ? Kind::empty_extra_items : Kind::extra_items, extra->begin,
          std::to_string(spans.size() - total) + (empty ? " empty" : "") + " item" +
              (spans.size() - total == 1 ? "" : "s") + " after the 315th " +
              (spans.size() - total == 1 ? "is" : "are") + " ignored, and a save drops " +
              (spans.size() - total == 1 ? "it" : "them"));
    }
  }

  std::string_view bytes_;
  const Lines* lines_ = nullptr;
  std::vector<Located> found_;
  CheckReport report_;
};

}  // namespace

bool CheckReport::as_intended(bool strict) const {
  return std::none_of(findings.begin(), findings.end(), [strict](const Finding& f) {
    return f.severity == Severity::error || (strict && f.severity == Severity::warning);
  });
}

CheckReport check(std::string_view bytes) { return Checker(bytes).run(); }

std::string format(const CheckReport& report, const std::string& file) {
  std::string out;
  int errors = 0;
  int notes = 0;
  for (const Finding& f : report.findings) {
    const bool error = f.severity == Severity::error;
    (error ? errors : notes) += 1;
    out += file;
    if (f.line > 0) out += ":" + std::to_string(f.line) + ":" + std::to_string(f.column);
    out += error ? ": error: " : ": note: ";
    out += f.message + "\n";
  }
  out += file + ": " + std::to_string(report.items.size()) + " items on " + std::to_string(report.lines) + " lines";
  if (errors > 0)
    out +=
        ", " + std::to_string(errors) + " error" + (errors == 1 ? "" : "s") + ": zmenu does not read it as intended\n";
  else
    out += ": zmenu reads it as intended\n";
  return out;
}

}  // namespace cfgtool
