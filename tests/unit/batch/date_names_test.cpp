// The rename by capture date: the format with the time of day and the old name, the numbering of
// photographs of one second in the order of their names, names of files outside the set passed
// over, and the names that cannot be made.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "batch/date_names.h"
#include "batch/download_rules.h"

namespace {

CalendarTime at(int y, int mo, int d, int h, int mi, int s) {
  return CalendarTime{uint16_t(y), uint16_t(mo), 0, uint16_t(d), uint16_t(h), uint16_t(mi), uint16_t(s), 0};
}

TEST(FormatTimeName, TimeOfDayAndOldName) {
  const CalendarTime t = at(2005, 6, 1, 9, 5, 7);
  const struct {
    const char* format;
    const char* name;
  } cases[] = {
      {"%4y-%2m-%2d_%2h%2i%2s", "2005-06-01_090507"},
      {"%1H.%1I.%1S", "9.5.7"},            // letters in either case, the least number of digits
      {"%f_%4y", "IMG_0001_2005"},          // the old name without its extension
      {"%3f", "IMG_0001"},                  // a width before f is ignored
      {"%q%2h", "09"},                      // an unknown letter writes nothing
  };
  for (const auto& c : cases) {
    char name[DateNameLimit + 1];
    EXPECT_TRUE(FormatTimeName(c.format, t, "IMG_0001", name, DateNameLimit));
    EXPECT_STREQ(name, c.name) << c.format;
  }
  // The subfolder format of the download keeps its three letters.
  char folder[DownloadNameLimit + 1];
  FormatDateName("%4y%2h%f", 2005, 6, 1, folder, DownloadNameLimit);
  EXPECT_STREQ(folder, "2005");
  // A name that does not fit is reported, not silently cut.
  char small[9];
  EXPECT_FALSE(FormatTimeName("%f-%4y", t, "IMG_0001", small, 8));
}

// The files of a folder that the plan sees as existing.
struct Folder {
  std::set<std::string> files;
  static bool exists(void* user, const char* path) { return static_cast<Folder*>(user)->files.count(path) > 0; }
};

std::vector<std::string> plan(const char* format, std::vector<std::pair<std::string, CalendarTime>> files,
                              Folder* folder) {
  std::vector<DateNameTarget> targets;
  for (const auto& f : files) targets.push_back(DateNameTarget{f.first, f.second, "", DateNameMade});
  for (const auto& t : targets) folder->files.insert(t.path);
  PlanDateNames(format, targets.data(), int(targets.size()), Folder::exists, folder);
  std::vector<std::string> names;
  for (const auto& t : targets) names.push_back(t.result == DateNameMade ? t.newPath : "#" + std::to_string(t.result));
  return names;
}

TEST(PlanDateNames, OneSecondIsNumberedInTheOrderOfTheOldNames) {
  Folder folder;
  const CalendarTime noon = at(2005, 6, 1, 12, 0, 0), later = at(2005, 6, 1, 12, 0, 1);
  const std::vector<std::string> names =
      plan("%4y%2m%2d_%2h%2i%2s",
           {{"d/c.jpg", noon}, {"d/A.JPG", noon}, {"d/b.jpeg", later}, {"d/B2.jpg", noon}, {"e/x.jpg", noon}},
           &folder);
  // A.JPG, B2.jpg, c.jpg in list order; the extension keeps its case; e/ is another folder.
  EXPECT_EQ(names, (std::vector<std::string>{"d/20050601_120000-2.jpg", "d/20050601_120000.JPG",
                                             "d/20050601_120001.jpeg", "d/20050601_120000-1.jpg",
                                             "e/20050601_120000.jpg"}));
}

TEST(PlanDateNames, NamesOfOtherFilesArePassedOverAndASecondRunChangesNothing) {
  Folder folder;
  folder.files = {"d/20050601_120000.jpg", "d/20050601_120000-2.jpg"};  // not in the set
  const CalendarTime noon = at(2005, 6, 1, 12, 0, 0);
  const std::vector<std::string> first = plan("%4y%2m%2d_%2h%2i%2s", {{"d/a.jpg", noon}, {"d/b.jpg", noon}}, &folder);
  EXPECT_EQ(first, (std::vector<std::string>{"d/20050601_120000-1.jpg", "d/20050601_120000-3.jpg"}));
  // The renamed files renamed again keep their names (x before x-1 in the order of names).
  Folder renamed;
  const std::vector<std::string> again = plan(
      "%4y%2m%2d_%2h%2i%2s", {{"d/20050601_120000-1.jpg", noon}, {"d/20050601_120000.jpg", noon}}, &renamed);
  EXPECT_EQ(again, (std::vector<std::string>{"d/20050601_120000-1.jpg", "d/20050601_120000.jpg"}));
}

TEST(PlanDateNames, NamesThatCannotBeMadeKeepTheirFilesAndTheirNames) {
  Folder folder;
  const CalendarTime noon = at(2005, 6, 1, 12, 0, 0);
  const std::string longName(251, 'x');
  const std::vector<std::string> names = plan(longName.c_str(), {{"d/a.jpg", noon}, {"d/b.jpg", noon}}, &folder);
  // 251 + ".jpg" fits as it is; the clash's "-1" would not.
  EXPECT_EQ(names[0], "d/" + longName + ".jpg");
  EXPECT_EQ(names[1], "#" + std::to_string(DateNameTooLong));
  EXPECT_EQ(plan("%q", {{"d/a.jpg", noon}}, &folder), std::vector<std::string>{"#" + std::to_string(DateNameEmpty)});
  // A name without an extension and a format with dots: the number goes at the end.
  EXPECT_EQ(plan("%4y.%2m", {{"d/a", noon}, {"d/b", noon}}, &folder),
            (std::vector<std::string>{"d/2005.06", "d/2005.06-1"}));
}

}  // namespace
