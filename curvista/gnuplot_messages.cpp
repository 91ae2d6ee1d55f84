/*
 * Turns gnuplot's raw error output into warnings and at most one error for the user. The text is
 * split into messages, each is stripped of its prefixes and cleaned of unprintable bytes, then
 * compared with known phrases. A display failure is handled apart from the rest, because it sets a
 * flag of its own and takes over the error text. Matching is by case-sensitive substring, so the
 * phrases must be spelled as gnuplot writes them.
 */
#include "curvista/gnuplot_messages.h"

#include <algorithm>
#include <array>
#include <optional>

#include "curvista/gnuplot_script.h"

namespace curvista {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Line feeds are not in the set, as messages_of() has already split the text at them.
std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

struct gnuplot_message {
  std::string text;
  bool is_warning = false;
};

// "line 4: warning: X" and "Warning: X" as the warning "X".
gnuplot_message without_prefixes(std::string_view message) {
  if (message.starts_with("line ")) {
    // Cuts up to the first colon and space, whatever stands between; without one the message stays
    // whole.
    const std::size_t colon = message.find(": ");
    if (colon != std::string_view::npos) message = trimmed(message.substr(colon + 2));
  }
  bool is_warning = false;
  // Each prefix is tried once in this order on what the one before left, so a message can lose
  // more than one.
  for (const std::string_view prefix : {"warning: ", "Warning: ", "Warning - ", "WARNING: "}) {
    if (message.starts_with(prefix)) {
      message = trimmed(message.substr(prefix.size()));
      is_warning = true;
    }
  }
  return {std::string(message), is_warning};
}

// The messages of `text`: gnuplot's echo of a command ("gnuplot> ...") and the caret under it
// are dropped; a line that begins with a tab continues the message before it.
std::vector<gnuplot_message> messages_of(std::string_view text) {
  std::vector<gnuplot_message> messages;
  while (!text.empty()) {
    // The minimum covers a last line without a line feed, where find() returns npos; the one below
    // keeps the removal within the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.starts_with("gnuplot>")) continue;
    // What is left of a caret line after trimming is carets and spaces only.
    if (line.find_first_not_of(" ^") == std::string_view::npos) continue;
    // The raw line is tested because trimming has removed the tab. With no message before it, such
    // a line starts one of its own.
    if (raw.starts_with('\t') && !messages.empty()) {
      messages.back().text += " " + std::string(line);
      continue;
    }
    messages.push_back(without_prefixes(line));
  }
  return messages;
}

bool means_no_display(std::string_view message) {
  constexpr std::array signs = {
      std::string_view("unable to open display"), std::string_view("Unable to initialize GTK"),
      std::string_view("could not connect to display"), std::string_view("cannot open display"),
      std::string_view("Failed to initialize wxWidgets"), std::string_view("X11 aborted"),
      std::string_view("could not load the Qt platform plugin")};
  return std::any_of(signs.begin(), signs.end(),
                     [&](std::string_view sign) { return contains(message, sign); });
}

std::string size_text(const message_context& context) {
  return std::to_string(context.width) + "x" + std::to_string(context.height);
}

// is_error means that there is no picture to show, not merely a flawed one.
struct explanation {
  std::string text;
  bool is_error = false;
};

// curvista's words for one of gnuplot's messages.
explanation explain(const std::string& message, bool is_warning, const message_context& context) {
  // Known phrases are tested before gnuplot's own label counts, so "range is invalid" is an error
  // even when it came as a warning.
  if (contains(message, "canvas area too small")) {
    return {"the picture is too small at " + size_text(context) +
                " for its margins, labels and key; gnuplot may have left parts out (give a larger "
                "--size)",
            false};
  }
  if (contains(message, "difficulty fitting plot titles into key")) {
    return {"the names in the key do not fit the picture at " + size_text(context) +
                "; some may be cut (give a larger --size)",
            false};
  }
  if (contains(message, "Skipping data file with no valid points")) {
    return {"a curve has no point inside the axes and is not drawn", false};
  }
  if (contains(message, "empty y range") || contains(message, "empty x range")) {
    return {"an axis spans a single value; gnuplot widened it to draw", false};
  }
  if (contains(message, "undefined variable: inf") || contains(message, "undefined variable: nan") ||
      contains(message, "range is invalid")) {
    return {"gnuplot could not draw: an axis range is not a finite number", true};
  }
  if (contains(message, "cannot open file")) {
    return {"gnuplot could not write its picture in its private folder (" + message + ")", true};
  }
  // For an unknown message the prefix decides: without a warning prefix it is taken as an error.
  return {"gnuplot says: " + message, !is_warning};
}

}  // namespace

explained_messages explain_gnuplot_messages(std::string_view text,
                                            const message_context& context) {
  explained_messages result;
  // The cut may fall inside a UTF-8 character; displayed_text() below turns the broken bytes into
  // "?".
  const std::vector<gnuplot_message> messages = messages_of(text.substr(0, max_message_bytes));
  for (const gnuplot_message& raw : messages) {
    const std::string message = displayed_text(raw.text);
    if (means_no_display(message)) {
      // The first display failure replaces an error stored earlier, since it explains why no
      // window appeared. Later ones change nothing, and the text it leaves keeps other errors from
      // being stored.
      if (!result.display_failed) {
        result.error = "cannot open a window on the display " + printable_text(context.display) +
                       ": gnuplot found no display there that it could use (name a picture with "
                       "-o, or set DISPLAY to a working display)";
      }
      result.display_failed = true;
      continue;
    }
    explanation said = explain(message, raw.is_warning, context);
    if (said.is_error) {
      // Only the first error is kept; those after it are dropped. Warnings are still gathered.
      if (result.error.empty()) result.error = said.text;
      continue;
    }
    // Compares the explained texts, so two curves without a valid point give one warning, as do
    // differently worded messages with the same explanation. Order of first appearance is kept.
    if (std::find(result.warnings.begin(), result.warnings.end(), said.text) ==
        result.warnings.end()) {
      result.warnings.push_back(said.text);
    }
  }
  return result;
}

}  // namespace curvista
