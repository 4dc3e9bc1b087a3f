// The command line's console on Windows: texts of the ANSI code page to UTF-8 through UTF-16
// (MultiByteToWideChar, WideCharToMultiByte), and _setmode for binary streams.
#include "cli/cli_console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

std::string cliSystemToUtf8(const std::string& text) {
  if (text.empty()) return text;
  const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return text;
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return text;
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &out[0], bytes, nullptr, nullptr);
  return out;
}

void cliBinaryStream(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }
