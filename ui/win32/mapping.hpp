#pragma once
// The pure side of the Windows console backend: input records to events,
// cells to character cells.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/event.hpp"
#include "ui/screen.hpp"

namespace ui::win32 {

// Turns console input records into events. It keeps what one record leaves
// for the next: the mouse buttons held, half of a surrogate pair.
class InputDecoder {
 public:
  // The events of one record, in order (none for a key release, a lone
  // modifier, a focus change, a mouse move).
  std::vector<Event> decode(const INPUT_RECORD& record);

 private:
  std::vector<Event> key(const KEY_EVENT_RECORD& key);
  std::optional<Event> mouse(const MOUSE_EVENT_RECORD& mouse);

  DWORD buttons_ = 0;
  wchar_t high_surrogate_ = 0;
};

// The character cell a screen cell is drawn as: its code page 850 glyph,
// never a control character, and the palette colours as console attributes.
CHAR_INFO cell_info(const Cell& cell);

}  // namespace ui::win32
