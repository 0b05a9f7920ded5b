/*
 * Checks the bytes of a menu.cfg by reading them with config::ItemReader and reporting where the
 * items depart from one per line, 315 in all. Checker::run looks at the line ends first, then at
 * each item as it is read, and last at the shift and the number of items, which need the results
 * of the reading. Findings are collected with their offsets and sorted into file order at the end;
 * Lines turns offsets into line and column. format writes a report as text and also takes findings
 * about the setting around the file, which Checker does not make.
 */
#include "cfgtool/check.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "cfgtool/codepage.hpp"
#include "cfgtool/unicode_text.hpp"
#include "config/encoding.hpp"
#include "config/item_reader.hpp"
#include "config/menu_config.hpp"

namespace cfgtool {

namespace {

using Kind = Finding::Kind;
using Severity = Finding::Severity;
using Ending = config::ItemSpan::Ending;
using namespace std::string_literals;

// The kind is stored only so that the assertion below can compare it with the row's position; the
// lookup goes by index.
struct KindRow {
  Kind kind;
  Severity severity;
};

// Whether each finding keeps zmenu from reading the file as intended.
constexpr std::array<KindRow, 36> kinds = {{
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
    {Kind::foreign_encoding, Severity::error},
    {Kind::control_character, Severity::note},
    {Kind::nul_dropped, Severity::note},
    {Kind::more_of_the_same, Severity::note},
    {Kind::password_file_missing, Severity::error},
    {Kind::password_file_unreadable, Severity::error},
    {Kind::password_record_damaged, Severity::error},
    {Kind::password_empty, Severity::warning},
    {Kind::plain_password_readable, Severity::error},
    {Kind::plain_password, Severity::warning},
    {Kind::password_file_hidden, Severity::error},
    {Kind::record_readable, Severity::note},
    {Kind::others_write, Severity::error},
    {Kind::group_writes, Severity::note},
    {Kind::shared_directory, Severity::error},
    {Kind::missing_directory, Severity::warning},
    {Kind::program_not_found, Severity::warning},
    {Kind::runs_commands, Severity::warning},
    {Kind::lock_file_refused, Severity::error},
}};

// severity_at uses the kind's number as the index, so a row out of place would give one kind the
// severity of another. A new kind needs its row at the same position as in the enumeration, and a
// larger array.
static_assert(
    [] {
      for (std::size_t i = 0; i < kinds.size(); ++i)
        if (static_cast<std::size_t>(kinds[i].kind) != i) return false;
      return true;
    }(),
    "one row per kind, in the order of the enumeration");

constexpr Severity severity_at(Kind kind) { return kinds[static_cast<std::size_t>(kind)].severity; }

// Findings of one kind beyond this many are summed up in one line.
constexpr int shown_per_kind = 3;

// Counted in bytes of the file, before control bytes grow into escapes and other characters into
// UTF-8.
constexpr std::size_t shown_text_length = 40;

constexpr char cr = '\r';
constexpr char lf = '\n';

// Line numbers and columns of offsets, as a person's editor counts them: a
// CR LF, a lone CR and a lone LF each end a line. It keeps one count per
// block of the file, so it takes a small part of the file's size.
class Lines {
 public:
  // One pass stores how many line ends come before each block: a file of 10000 bytes gets entries
  // for offsets 0, 4096 and 8192.
  explicit Lines(std::string_view bytes) : bytes_(bytes) {
    long ends = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % block == 0) ends_before_block_.push_back(ends);
      if (ends_line(i)) ++ends;
    }
    // The offset just past the last byte may be asked for too. With 8192 bytes that offset falls
    // into block 2, which the loop never reaches; an empty file gets its only entry here.
    if (bytes.size() % block == 0) ends_before_block_.push_back(ends);
    // A last line without a line end still counts, so "a\r\nb" has two lines and an empty file
    // one.
    count = !bytes.empty() && ends_line(bytes.size() - 1) ? ends : ends + 1;
  }

  // True when the byte at i is the last of a line end.
  bool ends_line(std::size_t i) const {
    // The CR of a CR LF is not an end, only its LF is, so the pair counts once. The index must be
    // below the size of the file.
    return bytes_[i] == lf || (bytes_[i] == cr && (i + 1 == bytes_.size() || bytes_[i + 1] != lf));
  }

  // Counts from the nearest stored block: for offset 5000 it takes the entry of block 1 and looks
  // at the 904 bytes from 4096 on. Only ends before the offset count, so the bytes of a line end
  // belong to the line they end.
  long line(std::size_t offset) const {
    const std::size_t first = offset / block * block;
    long ends = ends_before_block_[offset / block];
    for (std::size_t i = first; i < offset; ++i) ends += ends_line(i) ? 1 : 0;
    return ends + 1;
  }
  // Walks back to the byte after the previous line end; columns start at 1 and count bytes.
  long column(std::size_t offset) const {
    std::size_t start = offset;
    while (start > 0 && !ends_line(start - 1)) --start;
    return static_cast<long>(offset - start) + 1;
  }

  long count = 0;

 private:
  // A larger block stores fewer counts but makes line() look at more bytes for each question.
  static constexpr std::size_t block = 4096;

  std::string_view bytes_;
  std::vector<long> ends_before_block_;  // line ends before each block
};

// The bytes of a file held elsewhere, read as a stream without a copy.
class ViewSource final : public platform::ByteSource {
 public:
  explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char* buffer, std::size_t size) override {
    // copy takes at most what is left, so the read returns 0 once the view is used up, which marks
    // the end. The bytes must outlive the stream that owns this source.
    const std::size_t n = bytes_.copy(buffer, size);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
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
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would pass
    // for control characters below 0x20.
    const auto byte = static_cast<unsigned char>(cp850[i]);
    if (byte == cr) {
      out += "\\r";
    } else if (byte == lf) {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Room for the four characters of an escape such as \x1B and the closing NUL.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      // Each byte is one character in code page 850, so converting byte by byte is complete and
      // the cut above never splits a glyph.
      out += to_utf8(cp850.substr(i, 1));
    }
  }
  return out + "'";
}

std::string item_name(std::size_t index) {
  // The index starts at 0 and places at 1. An item past the last has no place in the menu, so
  // item_place must not be asked for it.
  if (index >= static_cast<std::size_t>(config::item_count))
    return "item " + std::to_string(index + 1) + " (after the last, ignored)";
  return config::describe(config::item_place(static_cast<int>(index) + 1)) + " (item " + std::to_string(index + 1) +
         ")";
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

// Made for a single run: the counters start at zero and run moves the report out. It keeps a view
// of the bytes and a reference to the file name, so both must outlive it.
class Checker {
 public:
  Checker(std::string_view bytes, const std::string& file)
      : bytes_(bytes), file_(file), lines_(bytes), whole_file_utf8_(reads_as_utf8(bytes)) {}

  // Every item is looked at as it is read and only the first 315 are kept,
  // so a file of many small items takes little more memory than its bytes.
  CheckReport run() {
    platform::ByteStream stream(std::make_unique<ViewSource>(bytes_));
    config::ItemReader reader(stream);
    report_.lines = lines_.count;
    if (const std::optional<config::ForeignEncoding> encoding = config::foreign_encoding(bytes_))
      add(Kind::foreign_encoding, 0, [&] { return config::encoding_hint(*encoding, file_); });
    // The reading ends at the first Ctrl-Z: line ends after it do not count.
    const std::size_t ctrl_z = bytes_.find('\x1a');
    // Where the reading stops: the offset of the first Ctrl-Z, or the size of the file.
    const std::size_t limit = ctrl_z == std::string_view::npos ? bytes_.size() : ctrl_z;
    line_ends(limit);
    const auto total = static_cast<std::size_t>(config::item_count);
    std::vector<config::ItemSpan> spans;
    // The loop goes on past the 315th item, so that extra items are checked and counted, though
    // their texts are not kept.
    for (std::size_t index = 0;; ++index) {
      std::optional<std::string> text = reader.next();
      if (!text) break;
      // The span belongs to the item just returned, so it is used before the next call to next().
      // The text is looked at before it is moved into the report below.
      item(index, reader.span(), *text);
      ++report_.items_found;
      if (index < total) {
        spans.push_back(reader.span());
        // The line where the text begins, which can be later than the line of the span's first
        // byte.
        report_.item_lines.push_back(lines_.line(content_start(reader.span())));
        report_.items.push_back(std::move(*text));
      } else {
        // Remembered for count(), which reports the extra items as one finding at the place of the
        // first.
        if (index == total) extra_begin_ = reader.span().begin;
        extra_all_empty_ = extra_all_empty_ && text->empty();
      }
    }
    // These two come after the loop because they need the spans, the number of items and what is
    // known of the extra ones.
    shift(spans);
    count(reader.ended_by_ctrl_z(), limit);

    // The steps above each go through the file on their own, so their findings are merged by
    // offset. The stable sort keeps those at the same offset in the order they were added.
    std::stable_sort(found_.begin(), found_.end(),
                     [](const Located& a, const Located& b) { return a.offset < b.offset; });
    for (Located& f : found_) report_.findings.push_back(std::move(f.finding));
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      // Five lone LFs give three findings and the line "2 more like the error at" with the
      // position of the third. These lines have no offset and so follow the sorted findings.
      const int hidden = seen_[k] - shown_per_kind;
      if (hidden <= 0) continue;
      add_whole_file(Kind::more_of_the_same, std::to_string(hidden) + " more like the " +
                                                 severity_name(kinds[k].severity) + " at " + last_shown_[k]);
    }
    return std::move(report_);
  }

 private:
  // The offset is needed for sorting only and is dropped when the finding goes into the report.
  struct Located {
    std::size_t offset;
    Finding finding;
  };

  // Findings of one kind come in the order of the file, so the first few
  // added are the first few in the file; the rest are only counted.
  // The message is made only for a finding that is shown.
  template <typename Message>
  void add(Kind kind, std::size_t offset, Message message) {
    const auto k = static_cast<std::size_t>(kind);
    if (++seen_[k] > shown_per_kind) return;
    // The end of the file is shown as its last byte, on the last line.
    if (offset >= bytes_.size() && !bytes_.empty()) offset = bytes_.size() - 1;
    // In an empty file the offset is still 0 here, and the position comes out as 1:1.
    const long line = lines_.line(offset);
    const long column = lines_.column(offset);
    last_shown_[k] = std::to_string(line) + ":" + std::to_string(column);
    found_.push_back(Located{offset, Finding{kind, severity_at(kind), line, column, std::string(message())}});
  }

  void add_whole_file(Kind kind, std::string message) {
    report_.findings.push_back(Finding{kind, severity_at(kind), 0, 0, std::move(message)});
  }

  void line_ends(std::size_t limit) {
    // The first pass only counts, since whether the whole file uses one odd line end or just a few
    // lines do is known only at its end. The second pass makes the findings.
    long cr_lf = 0;
    long lone_cr = 0;
    long lone_lf = 0;
    for (std::size_t i = 0; i < limit; ++i) {
      if (!lines_.ends_line(i)) continue;
      // ends_line has already passed over the CR of a CR LF, so a CR that gets here stands alone;
      // the pair is counted at its LF. "a\r\nb\nc\r" gives one of each.
      if (bytes_[i] == cr) {
        ++lone_cr;
      } else if (i > 0 && bytes_[i - 1] == cr) {
        ++cr_lf;
      } else {
        ++lone_lf;
      }
    }
    // A single CR LF is enough to make the file mixed. 315 lines ending in LF give one lf_only
    // finding, but 314 ending in CR LF and one in LF give a lone_lf for that line.
    const bool only_lf = lone_lf > 0 && cr_lf == 0 && lone_cr == 0;
    const bool only_cr = lone_cr > 0 && cr_lf == 0 && lone_lf == 0;
    for (std::size_t i = 0; i < limit; ++i) {
      if (!lines_.ends_line(i)) continue;
      const bool is_lone_cr = bytes_[i] == cr;
      const bool is_lone_lf = !is_lone_cr && (i == 0 || bytes_[i - 1] != cr);
      if (only_lf && is_lone_lf) {
        add(Kind::lf_only, i, [&] {
          return "the lines end in LF alone, as a Linux editor writes them; zmenu needs CR LF, and without the CR "
                 "its items run together (zmenu-cfg recode " +
                 config::command_word(file_) + " mends it)";
        });
        return;
      }
      if (only_cr && is_lone_cr) {
        add(Kind::cr_only, i, [&] {
          return "the lines end in CR alone; zmenu reads them, but most editors on Linux show one long line";
        });
        return;
      }
      if (is_lone_lf) add(Kind::lone_lf, i, [&] { return "this line ends in LF alone; zmenu needs CR LF"; });
      if (is_lone_cr)
        add(Kind::lone_cr, i, [&] { return "this line ends in CR alone (zmenu takes it as a line end)"; });
    }
  }

  void item(std::size_t index, const config::ItemSpan& span, const std::string& text) {
    // raw is what stands in the file and text what the reader made of it. Dropped characters such
    // as NULs can be found only in raw, so both are needed.
    const std::string_view raw = bytes_.substr(span.begin, span.end - span.begin);
    if (span.quoted) {
      quoted(index, span, raw, text);
    } else {
      // A comma ends a bare item just as a line end does: a line with a,b gives two items, and
      // those after it no longer match their lines.
      if (span.ending == Ending::comma) {
        add(Kind::bare_comma, span.end, [&] {
          return "the comma ends the unquoted item " + shown(text) +
                 ", and the rest of the line is read as the next item, so every later item moves one place; "
                 "put the text in double quotes to keep the comma";
        });
      }
      if (const auto q = raw.find('"'); q != std::string_view::npos) {
        add(Kind::quote_in_bare_item, span.begin + q, [&] {
          return "a double quote inside the unquoted item " + shown(text) +
                 " is taken as text (an item is quoted only when its first character is the quote)";
        });
      }
    }
    if (raw.find('\0') != std::string_view::npos) {
      add(Kind::nul_dropped, span.begin + raw.find('\0'), [&] { return "NUL characters in this item are dropped"; });
    }
    // The message shows the text twice, as it was typed and as zmenu shows it. The bytes C3 A9
    // appear as é, which as_typed turns into one byte first, and as ├®, which is how code page 850
    // reads them.
    if (reads_as_utf8(text)) {
      add(Kind::looks_like_utf8, span.begin, [&] {
        return "the text " + shown(as_typed(text)) + " is UTF-8; zmenu reads code page 850 and shows " + shown(text) +
               (whole_file_utf8_
                    ? " (zmenu-cfg recode " + config::command_word(file_) + " converts a file saved in UTF-8)"
                    : " (zmenu-cfg import converts a UTF-8 document)");
      });
    }
    // CR and LF are let through because a quoted item may span lines, which quoted() reports
    // itself. A tab does count as a control character.
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && byte != cr && byte != lf) || byte == 0x7F;
    });
    if (control)
      add(Kind::control_character, span.begin,
          [&] { return "the text " + shown(text) + " holds a control character"; });
  }

  void quoted(std::size_t index, const config::ItemSpan& span, std::string_view raw, const std::string& text) {
    if (!span.closed) {
      add(Kind::quote_never_closed, span.begin, [&] {
        return "the double quote that opens " + item_name(index) +
               " is never closed: the item runs to the end of the file";
      });
      // The item takes in the rest of the file, so what follows the quote needs no further look.
      return;
    }
    // Line ends inside the quotes are part of the text. This often means that the quote that
    // closes the item was meant to open a later one.
    if (raw.find_first_of("\r\n") != std::string_view::npos) {
      add(Kind::quote_spans_lines, span.begin, [&] {
        return "the double quote that opens " + item_name(index) + " is closed only on line " +
               std::to_string(lines_.line(span.end - 1)) + ", so the line ends between are part of its text " +
               shown(text) + " (a closing quote missing?)";
      });
    }
    if (span.ending == Ending::comma) {
      // The next item starts right after the comma, so one byte back is the comma itself.
      add(Kind::comma_after_quote, span.next - 1, [&] {
        return "a comma after the closing quote: the next item follows on the same line, so every later item moves one "
               "place";
      });
    } else if (span.ending == Ending::left && bytes_[span.next] != lf) {
      // A LF at this place is not taken as text: it is a line end, which line_ends reports, and a
      // bare item that follows drops it.
      add(Kind::text_after_quote, span.next,
          [&] { return "text after the closing quote of " + item_name(index) + " is read as the next item"; });
    }
  }

  // Where an item's text begins: a bare item drops the line feeds, blanks,
  // tabs and NULs before it, so a lone LF that ends the line before does not
  // put the item there.
  std::size_t content_start(const config::ItemSpan& span) const {
    if (span.quoted) return span.begin;
    // The s suffix keeps the NUL in the set of characters; a plain literal would end before it. An
    // item with nothing else in it falls back to the start of its span.
    const std::size_t first = bytes_.substr(span.begin, span.end - span.begin).find_first_not_of("\n \t\0"s);
    return first == std::string_view::npos ? span.begin : span.begin + first;
  }

  // Where the items first leave their lines: from there each line is read
  // as another item than its place in the file says.
  void shift(const std::vector<config::ItemSpan>& spans) {
    const std::size_t checked = std::min(spans.size(), static_cast<std::size_t>(config::item_count));
    for (std::size_t i = 0; i < checked; ++i) {
      const long line = lines_.line(content_start(spans[i]));
      const long expected = static_cast<long>(i) + 1;
      if (line == expected) continue;
      const long off = line > expected ? line - expected : expected - line;
      add(Kind::items_shifted, content_start(spans[i]), [&] {
        return "from here the items are " + std::to_string(off) + (off == 1 ? " place" : " places") + " off: line " +
               std::to_string(line) + " is read as " + item_name(i) + ", which belongs on line " +
               std::to_string(expected);
      });
      // Only the first departure is reported, since the items after it are usually off for the
      // same reason.
      return;
    }
  }

  void count(bool ctrl_z, std::size_t limit) {
    const auto total = static_cast<std::size_t>(config::item_count);
    const std::size_t found = report_.items_found;
    if (ctrl_z) {
      // limit is the offset of the Ctrl-Z here: in a file of 100 bytes with the Ctrl-Z at offset
      // 89, 10 bytes follow it.
      const std::size_t after = bytes_.size() - limit - 1;
      const std::string rest = after == 0 ? "" : "; the " + std::to_string(after) + " bytes after it are ignored";
      // The same byte is an error while items are still to come and a note once all 315 have been
      // read.
      if (found < total)
        add(Kind::ctrl_z_early, limit, [&] { return "a Ctrl-Z ends the file for zmenu here" + rest; });
      else
        add(Kind::ctrl_z_after_last, limit, [&] { return "a Ctrl-Z after the last item ends the file" + rest; });
    }
    // After an early Ctrl-Z this is a second finding at the same offset, and the stable sort keeps
    // it behind the one that names the cause. With exactly 315 items neither branch applies.
    if (found < total) {
      add(Kind::too_few_items, limit, [&] {
        return "zmenu finds " + std::to_string(found) + " of the 315 items and stops with \"Input past end of file\"";
      });
    } else if (found > total) {
      const std::size_t extra = found - total;
      // Two empty items after the 315th are only a note, but one with text makes the finding an
      // error, since a save would lose that text.
      add(extra_all_empty_ ? Kind::empty_extra_items : Kind::extra_items, extra_begin_, [&] {
        return std::to_string(extra) + (extra_all_empty_ ? " empty" : "") + " item" + (extra == 1 ? "" : "s") +
               " after the 315th " + (extra == 1 ? "is" : "are") + " ignored, and a save drops " +
               (extra == 1 ? "it" : "them");
      });
    }
  }

  std::string_view bytes_;
  const std::string& file_;
  const Lines lines_;
  const bool whole_file_utf8_;  // so zmenu-cfg recode converts it
  std::vector<Located> found_;
  // Counts every finding of a kind, shown or not; run takes the number of hidden ones from it.
  std::array<int, kinds.size()> seen_{};
  std::array<std::string, kinds.size()> last_shown_;
  std::size_t extra_begin_ = 0;
  // Starts true and turns false at the first extra item with text; count() reads it only when
  // there are extra items.
  bool extra_all_empty_ = true;
  CheckReport report_;
};

}  // namespace

bool CheckReport::as_intended(bool strict) const {
  // Notes never count against the file, and a report without findings is as intended.
  return std::none_of(findings.begin(), findings.end(), [strict](const Finding& f) {
    return f.severity == Severity::error || (strict && f.severity == Severity::warning);
  });
}

CheckReport check(std::string_view bytes, const std::string& file) { return Checker(bytes, file).run(); }

Severity severity_of(Kind kind) { return severity_at(kind); }

std::string format(const CheckReport& report, const std::string& file) {
  std::string out;
  int errors = 0;
  // Indexed by the value of Severity, so the enumeration has to keep the order error, warning,
  // note.
  std::array<int, 3> setting{};  // errors, warnings and notes about the setting
  for (const Finding& f : report.findings) {
    // The order of the enumeration decides this: kinds before password_file_missing are about the
    // file itself, the rest about the setting around it. A new kind has to be put on the right
    // side.
    const bool about_file = f.kind < Kind::password_file_missing;
    if (about_file && f.severity == Severity::error) ++errors;
    if (!about_file) ++setting[static_cast<std::size_t>(f.severity)];
    // A finding may be about another file, such as one beside the menu, and then carries its own
    // name.
    out += f.file.empty() ? file : f.file;
    if (f.line > 0) out += ":" + std::to_string(f.line) + ":" + std::to_string(f.column);
    out += ": " + severity_name(f.severity) + ": " + f.message + "\n";
  }
  if (!report.search_path.empty())
    out += file + ": the entries' programs were looked for on PATH " + report.search_path + "\n";
  out += file + ": " + std::to_string(report.items_found) + " items on " + std::to_string(report.lines) + " lines";
  // Only errors about the file itself change this verdict. A bad setting around it is summed up in
  // a line of its own below.
  if (errors > 0)
    out +=
        ", " + std::to_string(errors) + " error" + (errors == 1 ? "" : "s") + ": zmenu does not read it as intended\n";
  else
    out += ": zmenu reads it as intended\n";
  // Notes alone do not bring this line, although they are printed above. One error and two
  // warnings read "1 error, 2 warnings".
  if (setting[0] + setting[1] > 0) {
    auto counted = [](int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    out += file + ": the setting around it: " + counted(setting[0], "error") + ", " + counted(setting[1], "warning") +
           "\n";
  }
  return out;
}

std::string severity_name(Severity severity) {
  switch (severity) {
    case Severity::error: return "error";
    case Severity::warning: return "warning";
    case Severity::note: return "note";
  }
  // Reached only by a value outside the enumeration, as each severity returns above.
  return {};
}

}  // namespace cfgtool
