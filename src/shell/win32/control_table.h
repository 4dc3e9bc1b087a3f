// The controls of the main window's TabPage as data: one row per control, in creation order,
// and which controls each of the six tabs shows.
#pragma once
#include <windows.h>

#include "shell/settings_values.h"
#include "shell/win32/control_ids.h"
#include "uikit/texts.h"

struct ControlRow {
  int id;
  const char* className;
  bool edge;                        // WS_EX_CLIENTEDGE
  DWORD style;                      // besides WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS
  int x, y, width, height;          // TabPage client pixels
  const char* text;                 // initial text, or null
  int limit;                        // edit fields: at most this many characters (0: no limit set)
  TextId label;                     // set by ApplyLanguage, 0 for none
  const char* bitmap;               // BS_BITMAP buttons: the bitmap resource, or null
  bool DisplayFlagSet::*checkFlag;  // check boxes: the switch they show, or null
};

extern const ControlRow ControlTable[];
extern const int ControlTableCount;
// Rows the table has room for (the controls made are kept by row); one row more is a compile
// error in control_table.cpp.
enum : int { ControlTableCapacity = 96 };

// A tab lists at most TabMaxControls controls. A shorter list ends with 0; a full one has no 0,
// since the walks over a list (TabControlCount) stop at its end, so a list one control too long
// does not compile (too many initialisers) and no list runs into the next.
enum : int { TabCount = 6, TabMaxControls = 24 };

struct TabRow {
  TextId title;
  int controls[TabMaxControls];  // ids, ended by 0 when fewer than TabMaxControls
};
extern const TabRow TabControlTable[TabCount];
// The number of controls `row` lists: those before its first 0, at most TabMaxControls.
int TabControlCount(const TabRow& row);
