// The file list (the JPEG files of the current folder: name, size, time): set-up and column
// layout, filling, sorting, selection, opening and in-place rename.
#pragma once
#include <windows.h>
#include <commctrl.h>

// Image list, extended styles and the three columns from "Columns"; false for a null list.
bool SetUpFileList(HWND list);
// Writes "Columns" of section "List" from the list's column order and widths.
void SaveFileListColumns(HWND list);
// Lists the *.jpg and *.jpeg files of `folder` (the current directory when empty). keepRows
// false: rebuilt; true: the existing rows are rewritten in place. Sorted afterwards. False only
// for a null list.
bool FillFileList(HWND list, const char* folder, bool keepRows);
// Sort callback over item data: the texts of the sort column (0 before any click), case-folded.
int CALLBACK CompareListItems(LPARAM data1, LPARAM data2, LPARAM list);
// Sorts the rows as CompareListItems orders them.
void SortFileList(HWND list);
// Notifications of the file list (WM_NOTIFY from control 201). Returns true when `result`
// must be the message result (the end of label editing), false for the common tail.
bool HandleFileListNotify(const NMHDR* header, LRESULT* result);
