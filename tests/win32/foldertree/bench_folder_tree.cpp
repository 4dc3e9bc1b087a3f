// Benchmark of the folder tree under Wine (a program, not a test): building the tree opened on
// a folder six levels deep, and opening a folder of 2,000 sub-folders, each probed for one of
// its own. Each is printed beside the file-system work alone, measured in the same run: the
// same folders searched with FindFirstFile/FindNextFile and no tree.
// Run: build/win/wine-run.sh build/win/tests/win32/foldertree/bench_folder_tree.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foldertree/win32/folder_tree.h"
#include "timing.h"

namespace {

const int SubFolders = 2000;
FolderTree* benchTree = nullptr;

std::string ownFolder() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  return path.substr(0, path.find_last_of('\\') + 1);
}

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (benchTree) folderTreeMessage(benchTree, window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

bool listed(const WIN32_FIND_DATAA& found) {
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) && found.cFileName[0] != '.';
}

// The file-system part of a listing: every sub-folder of `folder` found, and each searched up
// to its first sub-folder, as the tree probes them.
int listAndProbe(const std::string& folder) {
  int n = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (!listed(found)) continue;
    WIN32_FIND_DATAA inner;
    HANDLE probe = FindFirstFileA((folder + "\\" + found.cFileName + "\\*.*").c_str(), &inner);
    if (probe != INVALID_HANDLE_VALUE) {
      while (!listed(inner) && FindNextFileA(probe, &inner)) {
      }
      FindClose(probe);
    }
    ++n;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return n;
}

TreeItem* itemOf(const std::string& key) { return findTreeItemByKey(benchTree->viewer, nullptr, key.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string here = ownFolder();
  std::string deep = here + "bench-deep";
  CreateDirectoryA(deep.c_str(), nullptr);
  for (const char* level : {"\\one", "\\two", "\\three", "\\four", "\\five", "\\six"}) {
    deep += level;
    CreateDirectoryA(deep.c_str(), nullptr);
  }
  const std::string wide = here + "bench-2000";
  CreateDirectoryA(wide.c_str(), nullptr);
  for (int i = 0; i < SubFolders; ++i) {
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%s\\folder %04d", wide.c_str(), (i * 7919) % SubFolders);
    CreateDirectoryA(name, nullptr);
    CreateDirectoryA((std::string(name) + "\\inner").c_str(), nullptr);
  }

  WNDCLASSA wc = {};
  wc.lpfnWndProc = parentProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "BenchFolderTreeParent";
  RegisterClassA(&wc);
  HWND parent = CreateWindowExA(0, wc.lpszClassName, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 700,
                                nullptr, nullptr, wc.hInstance, nullptr);
  RECT r = {0, 0, 380, 660};

  // Building the tree opened on the deep folder, against listing every folder along its path.
  std::vector<double> build, plainPath, paint;
  const std::string path = deep + "\\";
  for (int i = 0; i < runs; ++i) {
    double t = secondsNow();
    benchTree = createFolderTree(new FolderTree, wc.hInstance, parent, 200, &r, path.c_str());
    UpdateWindow(folderTreeWindow(benchTree));
    build.push_back(secondsNow() - t);
    t = secondsNow();
    redrawTree(benchTree->viewer);
    paint.push_back(secondsNow() - t);
    destroyFolderTree(benchTree);
    delete benchTree;
    benchTree = nullptr;
    t = secondsNow();
    for (size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1)) {
      listAndProbe(path.substr(0, cut));
    }
    plainPath.push_back(secondsNow() - t);
  }
  printf("tree built and drawn, opened %s: %.4f s; its folders listed and probed, no tree: %.4f s; ratio %.2f\n",
         path.c_str(), median(build), median(plainPath), median(build) / median(plainPath));
  printf("the built tree drawn again: %.4f s\n", median(paint));

  // Opening the folder of 2,000 sub-folders, each probed.
  benchTree = createFolderTree(new FolderTree, wc.hInstance, parent, 200, &r, (here + "\\").c_str());
  std::vector<double> open, plain, listing;
  int items = 0;
  for (int i = 0; i < runs; ++i) {
    TreeItem* item = itemOf(wide);
    if (!item) {
      printf("the folder %s is not in the tree\n", wide.c_str());
      return 1;
    }
    deleteTreeChildren(benchTree->viewer, item);
    // The listing with drawing held back, then the drawing that the listing ends with.
    setTreeRedraw(benchTree->viewer, false);
    double t = secondsNow();
    expandTreeItem(benchTree->viewer, item, true);
    const double listed = secondsNow() - t;
    setTreeRedraw(benchTree->viewer, true);
    redrawTree(benchTree->viewer);
    UpdateWindow(folderTreeWindow(benchTree));
    open.push_back(secondsNow() - t);
    listing.push_back(listed);
    items = 0;
    for (TreeItem* c = item->firstChild; c; c = c->next) items += c->button;
    expandTreeItem(benchTree->viewer, item, false);
    t = secondsNow();
    listAndProbe(wide);
    plain.push_back(secondsNow() - t);
  }
  printf("a folder of %d sub-folders opened, each probed (%d with a button): %.3f s (goal under 1 s; listing "
         "%.3f s, first drawing %.3f s); listed and probed, no tree: %.3f s; ratio %.2f\n",
         SubFolders, items, median(open), median(listing), median(open) - median(listing), median(plain),
         median(open) / median(plain));
  destroyFolderTree(benchTree);
  delete benchTree;
  DestroyWindow(parent);
  return 0;
}
