#include "app/progress.h"

#include <chrono>

#include "LxKonsole/konsole.h"
#include "app/result_lines.h"
#include "app/run_settings.h"
#include "common/ustring.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFirstAfter = std::chrono::seconds(2);
constexpr auto kEvery = std::chrono::milliseconds(100);

struct Progress {
  bool wanted = false;
  bool drawn = false;
  Clock::time_point start;
  Clock::time_point next;
  std::u16string folder;
  // Where "Prüfe Dateien..." ends, and the row of the status line (1-based).
  int x = 0;
  int row = 0;
  // The columns the line drawn last took, to be blanked.
  std::size_t shown = 0;
} State;

// A code point of a text, and the units it takes.
char32_t CodePointAt(std::u16string_view text, std::size_t at, std::size_t& units) {
  const char16_t c = text[at];
  units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
      text[at + 1] <= 0xDFFF) {
    units = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
  }
  return c;
}

// Combining marks and joiners take no column of their own; the blocks of
// wide East Asian characters take two.
int Columns(char32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
      (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
      (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B || c == 0x200C || c == 0x200D ||
      (c >= 0xFE00 && c <= 0xFE0F)) {
    return 0;
  }
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
      (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD)) {
    return 2;
  }
  return 1;
}

void Draw() {
  const std::u16string line = ProgressLine(RunSettings.FilesChecked, State.folder, WindowWidth);
  const std::size_t columns = DisplayColumns(line);
  std::u16string blanks;
  if (State.shown > columns) blanks.assign(State.shown - columns, u' ');
  if (!State.drawn) {
    // The line goes under the progress note: on the next row, which a
    // console at its last row makes by scrolling, as the summary's first
    // line end would anyway.
    ConsoleWriteLn(u"");
    State.row = CursorY();
    State.drawn = State.row > 1;
    if (!State.drawn) return;
  }
  GotoXY(1, State.row);
  ConsoleWrite(line + blanks);
  State.shown = columns;
}

}  // namespace

std::size_t DisplayColumns(std::u16string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0, units = 0; at < text.size(); at += units) {
    columns += static_cast<std::size_t>(Columns(CodePointAt(text, at, units)));
  }
  return columns;
}

std::u16string ProgressLine(std::int32_t files, const std::u16string& folder, int width) {
  const std::u16string head =
      FormatText(u"Geprüft: %s Dateien  |  Ordner: ", {GroupThousands(files)});
  const std::u16string shown = ShownName(folder);
  // Fewer than `width` columns: a character in the last one would leave the
  // cursor in a pending wrap, and the erase would miss the line.
  const std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
  const std::size_t headColumns = DisplayColumns(head);
  if (headColumns >= room) return std::u16string();
  if (headColumns + DisplayColumns(shown) <= room) return head + shown;
  // Keep the end of the folder, where its own name is.
  std::size_t columns = headColumns + 1;  // the ellipsis
  std::size_t from = shown.size();
  while (from > 0) {
    std::size_t back = from - 1;
    if (back > 0 && shown[back] >= 0xDC00 && shown[back] <= 0xDFFF && shown[back - 1] >= 0xD800 &&
        shown[back - 1] <= 0xDBFF) {
      --back;
    }
    std::size_t units = 0;
    const int more = Columns(CodePointAt(shown, back, units));
    if (columns + static_cast<std::size_t>(more) > room) break;
    columns += static_cast<std::size_t>(more);
    from = back;
  }
  return head + u"…" + shown.substr(from);
}

void ProgressStart() {
  State = Progress{};
  State.wanted = !NoWindow && !RunSettings.Check.On && !RunSettings.Quiet &&
                 !(RunSettings.JsonOn && RunSettings.JsonFileName.empty()) &&
                 !ReportToStandardOutput();
  if (!State.wanted) return;
  State.x = CursorX();
  // A console that cannot tell its cursor could not erase the line.
  if (State.x <= 0) State.wanted = false;
  State.start = Clock::now();
  State.next = State.start + kFirstAfter;
}

bool ProgressShown() { return State.wanted; }

void ProgressFolder(const std::u16string& path) {
  if (State.wanted) State.folder = path;
}

void ProgressTick() {
  if (!State.wanted) return;
  const Clock::time_point now = Clock::now();
  if (now < State.next) return;
  State.next = now + kEvery;
  Draw();
}

void ProgressEnd() {
  if (!State.wanted || !State.drawn) {
    State = Progress{};
    return;
  }
  GotoXY(1, State.row);
  ConsoleWrite(std::u16string(State.shown, u' '));
  GotoXY(State.x, State.row - 1);
  State = Progress{};
}
