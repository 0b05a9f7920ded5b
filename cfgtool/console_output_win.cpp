#include <windows.h>

#include <algorithm>
#include <string>

#include "cfgtool/console_output.hpp"
#include "platform/win32.hpp"

namespace cfgtool {

bool write_text(std::FILE* stream, std::string_view utf8) {
  const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !::GetConsoleMode(handle, &mode)) {
    // A file or a pipe: the bytes of UTF-8, as documents are.
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    return std::fflush(stream) == 0 && !std::ferror(stream);
  }
  // What went through the C library before comes first.
  std::fflush(stream);
  const std::wstring wide = platform::win32::widen(utf8, CP_UTF8);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
    if (!::WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace cfgtool
