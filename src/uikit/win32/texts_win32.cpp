// The string loader behind LoadText on Windows: the program's own string resources,
// converted by the platform to the system's ANSI code page.
#include <windows.h>

#include "uikit/texts.h"

void loadStringEntry(unsigned fullId, char* buffer, int size) {
  LoadStringA(GetModuleHandleA(nullptr), fullId, buffer, size);
}
