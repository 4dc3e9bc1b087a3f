// The two removal rules of the uninstaller, on the real registry of the test prefix and on real
// folders: registry items and their ancestors below the directive's key, and folder trees that
// hold nothing but plain empty folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_paths.h"
#include "uninstall/win32/folder_removal.h"
#include "uninstall/win32/registry_removal.h"
#include "uninstall_fixtures.h"

namespace {

struct RegistryRoot {
  const char* name;
  HKEY root;
  const char* base;  // the directive's key of the cases
};

// Every case of the first test runs under both roots, so 12 cases make 24 runs. The base keys
// belong to the tests alone, since they are deleted as whole trees.
const RegistryRoot registryRoots[] = {
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, "Software\\QuillmarkTests\\Removal"},
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT, "QuillmarkTests.Removal"},
};

}  // namespace

TEST(RegistryItems, RemoveValueOrKeyThenAncestorsWithoutSubKeys) {
  // `gone` and `kept` use the notation of `setup`, and "" there stands for the base key itself.
  // For the first case, "Settings\Window" removes the value Window, then the key Settings although
  // Size is still in it, and stops below the base key.
  struct Case {
    const char* name;
    std::vector<std::string> setup;  // "A\B" a key, "A\B@v" value v of A\B, "@v" value of the base key
    const char* item;
    std::vector<std::string> gone;
    std::vector<std::string> kept;
  } cases[] = {
      {"a value, then its emptied key (its other values do not keep it)", {"Settings@Window", "Settings@Size"},
       "Settings\\Window", {"Settings@Window", "Settings"}, {""}},
      {"a key of that name when there is no such value", {"Plugins\\Old@x"}, "Plugins\\Old",
       {"Plugins\\Old", "Plugins"}, {""}},
      {"an ancestor with another sub-key stays", {"Keep@Leaf", "Keep\\Other"}, "Keep\\Leaf", {"Keep@Leaf"},
       {"Keep", "Keep\\Other"}},
      {"a key with sub-keys stays and its ancestors are not tried", {"A\\B\\C\\D"}, "A\\B\\C", {},
       {"A\\B\\C\\D", "A\\B", "A"}},
      {"a missing item ends the walk", {"Gone\\Empty"}, "Gone\\Empty\\Missing", {}, {"Gone\\Empty", "Gone"}},
      {"a deep chain goes bottom-up", {"X\\Y\\Z@v"}, "X\\Y\\Z\\v", {"X\\Y\\Z@v", "X\\Y\\Z", "X\\Y", "X"}, {""}},
      {"an item without \\ is a key without sub-keys", {"Solo@v"}, "Solo", {"Solo"}, {""}},
      {"an item without \\ is never a value", {"@Solo"}, "Solo", {}, {"@Solo"}},
      {"an item without \\ that has sub-keys stays", {"Tree\\Sub"}, "Tree", {}, {"Tree", "Tree\\Sub"}},
      {"a value of the directive's key goes, the key stays", {"@Only"}, "\\Only", {"@Only"}, {""}},
      {"an empty name never removes the directive's key", {}, "\\", {}, {""}},
      {"an empty item does nothing", {"Stay"}, "", {}, {"Stay"}},
  };
  for (const RegistryRoot& r : registryRoots) {
    for (const Case& c : cases) {
      // Each case starts from an empty tree; a key left by the case before could keep an ancestor
      // alive and change the outcome.
      deleteRegistryTree(r.root, r.base);
      ASSERT_TRUE(makeRegistry(r.root, r.base, c.setup)) << r.name << ": " << c.name;
      // The result is not looked at here, only the state of the registry; the next test covers the
      // result.
      RemoveRegistryEntry(r.root, r.base, c.item);
      for (const std::string& e : c.gone) EXPECT_FALSE(registryHas(r.root, r.base, e)) << r.name << ": " << c.name << ": " << e;
      for (const std::string& e : c.kept) EXPECT_TRUE(registryHas(r.root, r.base, e)) << r.name << ": " << c.name << ": " << e;
    }
    deleteRegistryTree(r.root, r.base);
  }
}

// The three calls end differently: no base key to open, a walk that gets through v, B and A, and a
// key B that its sub-key C protects.
TEST(RegistryItems, ResultTellsWhetherTheLastStepSucceeded) {
  const RegistryRoot& r = registryRoots[0];
  deleteRegistryTree(r.root, r.base);
  EXPECT_FALSE(RemoveRegistryEntry(r.root, r.base, "A")) << "directive's key missing";
  ASSERT_TRUE(makeRegistry(r.root, r.base, {"A\\B@v"}));
  EXPECT_TRUE(RemoveRegistryEntry(r.root, r.base, "A\\B\\v"));
  // No reset is needed before this setup, because the successful call above has already removed A
  // and B.
  ASSERT_TRUE(makeRegistry(r.root, r.base, {"A\\B\\C"}));
  EXPECT_FALSE(RemoveRegistryEntry(r.root, r.base, "A\\B"));
  deleteRegistryTree(r.root, r.base);
}

TEST(EmptyFolderTree, RemovedOnlyWhenEveryEntryBelowIsAPlainFolder) {
  const std::string dir = scratchDir();
  struct Case {
    const char* name;
    std::vector<std::string> folders;  // below the folder that is removed
    std::vector<std::string> files;
    const char* marked;                // a sub-folder given an extra attribute, or null
    DWORD attribute;
    bool removed;
  } cases[] = {
      {"no entries", {}, {}, nullptr, 0, true},
      {"nested empty folders", {"a", "a\\b\\c", "d"}, {}, nullptr, 0, true},
      {"a file deep down", {"a\\b"}, {"a\\b\\keep.txt"}, nullptr, 0, false},
      {"a file at the top", {"a"}, {"keep.txt"}, nullptr, 0, false},
      {"a hidden sub-folder", {"a", "a\\h"}, {}, "a\\h", FILE_ATTRIBUTE_HIDDEN, false},
      {"a read-only sub-folder", {"r"}, {}, "r", FILE_ATTRIBUTE_READONLY, false},
      {"an archive sub-folder", {"z"}, {}, "z", FILE_ATTRIBUTE_ARCHIVE, false},
  };
  // Cases that must fail leave their folders behind, so each one gets a numbered folder of its
  // own.
  int n = 0;
  for (const Case& c : cases) {
    const std::string top = dir + "\\case" + std::to_string(n++);
    ASSERT_TRUE(makeFolders(top));
    for (const std::string& f : c.folders) ASSERT_TRUE(makeFolders(top + "\\" + f));
    for (const std::string& f : c.files) ASSERT_TRUE(makeFile(top + "\\" + f));
    if (c.marked) {
      const std::string marked = top + "\\" + c.marked;
      SetFileAttributesA(marked.c_str(), FILE_ATTRIBUTE_DIRECTORY | c.attribute);
      // The attribute is read back because some file systems drop it without an error. The folder
      // would then be a plain one and the expected refusal would not apply, so the case is
      // skipped.
      if (!(GetFileAttributesA(marked.c_str()) & c.attribute)) {
        std::printf("skipped \"%s\": this file system does not keep the attribute\n", c.name);
        continue;
      }
    }
    // The result and the disk are checked separately: a false result must also mean that the top
    // folder is still there.
    EXPECT_EQ(RemoveEmptyFolderTree(top.c_str()), c.removed) << c.name;
    EXPECT_EQ(exists(top), !c.removed) << c.name;
    for (const std::string& f : c.files) EXPECT_TRUE(exists(top + "\\" + f)) << c.name << ": " << f;
    if (c.marked) {
      EXPECT_TRUE(exists(top + "\\" + c.marked)) << c.name;
      // This takes the extra attribute off again; Windows refuses to delete a read-only folder,
      // which would hinder any later removal of the scratch folder.
      SetFileAttributesA((top + "\\" + c.marked).c_str(), FILE_ATTRIBUTE_DIRECTORY);
    }
  }
  // A folder that does not exist counts as not removed.
  EXPECT_FALSE(RemoveEmptyFolderTree((dir + "\\missing").c_str()));
}
