// The command line's console on Linux: texts are UTF-8 bytes already (a name that is not is read
// as Windows-1252), and streams carry bytes unchanged.
#include "cli/cli_console.h"

#include "cli/info_charset.h"
#include "xml/xml_utf8.h"

std::string cliSystemToUtf8(const std::string& text) {
  return xmlIsUtf8(text.c_str()) ? text : ansiToUtf8(text.c_str(), 1252);
}

void cliBinaryStream(std::FILE*) {}
