// quillmark-cli transform: one of the lossless transforms from SOURCE to DESTINATION, or over
// files in place; every output goes through the safe write path (temporary file, one rename).
#include <string>

#include "cli.h"
#include "cli/cli_messages.h"
#include "cli/cli_outputs.h"
#include "cli/cli_progress.h"
#include "cli/cli_targets.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "transform/coefficient_store.h"
#include "resources/text_ids.h"
#include "transform/transform.h"
#include "transform/transform_upright.h"

namespace {

// Runs lossless JPEG transforms over files. runTransform takes the flags out of the arguments,
// sends auto to runUpright, looks any other operation up by name, and goes either over the
// in-place files or through runSourceToDestination. Both ways end in one call per file,
// transformOne or uprightOne, which holds its own JpegFile, makes the --perfect check first when
// asked, and prints the message itself when it returns false. The coefficient store is shared by
// all files of the process. Usage errors exit with 2, failed files with 1.
const char Usage[] =
    "usage: quillmark-cli transform OPERATION [--trim] [--perfect] [--force] SOURCE DESTINATION\n"
    "       quillmark-cli transform OPERATION [--trim] [--perfect] [-r] --in-place FILE...\n\n"
    "Transforms baseline JPEG files losslessly, by rearranging their coefficients.\n"
    "With --in-place a FILE may be a folder, for its .jpg and .jpeg files in name order, and -r\n"
    "(--recursive) takes those of the folders below it too; a progress line shows on stderr\n"
    "when it is a terminal.\n"
    "OPERATION is one of:\n"
    "  mirror-x       mirror left-right\n"
    "  mirror-y       mirror top-bottom\n"
    "  rotate-right   rotate 90 degrees clockwise\n"
    "  rotate-180     rotate 180 degrees\n"
    "  rotate-left    rotate 90 degrees counter-clockwise\n"
    "  negative       invert brightness and colours\n"
    "  transpose      mirror across the diagonal from the top left corner\n"
    "  transverse     mirror across the diagonal from the top right corner\n"
    "  auto           turn upright as the EXIF orientation asks (see below)\n\n"
    "JPEG stores a picture in blocks of 8 or 16 pixels a side. Where a side is not a whole number\n"
    "of blocks, the partial blocks at the right or bottom edge cannot be moved to the other edge\n"
    "as they are. Without an option such a side grows to whole blocks when the operation moves\n"
    "it (the few added pixels show what the camera coded there); negative and transpose move no\n"
    "edge and keep the size.\n\n"
    "options:\n"
    "  --trim         drop the partial blocks that the operation would move, as jpegtran -trim:\n"
    "                 the picture loses up to 15 pixels on those sides (a side shorter than one\n"
    "                 block grows instead)\n"
    "  --perfect      refuse a file with partial blocks that the operation would move, as\n"
    "                 jpegtran -perfect: it is reported (exit status 1) and nothing is written\n"
    "  --in-place     rewrite each FILE itself with its result\n"
    "  -r, --recursive  with --in-place, the JPEG files of the folders below a FILE folder too\n"
    "  --force        replace an existing DESTINATION\n\n"
    "The result is written to a temporary file beside DESTINATION (or FILE) and replaces it in one\n"
    "step only when it is complete, keeping its permissions and times; a failure leaves it as it\n"
    "was. A read-only file is refused. A second command on the same file waits for the first.\n"
    "An existing DESTINATION is left unchanged unless --force is given; DESTINATION is never\n"
    "SOURCE (use --in-place). With --in-place the other files go on after one fails.\n\n"
    "auto applies the transform that the Orientation tag of the EXIF data asks for (2 mirror-x,\n"
    "3 rotate-180, 4 mirror-y, 5 transpose, 6 rotate-right, 7 transverse, 8 rotate-left) and in\n"
    "the same write sets that tag to 1 (with the XMP tiff:Orientation and the thumbnail's own\n"
    "Orientation where they are), turns the EXIF thumbnail the same way and sets the EXIF pixel\n"
    "width and height to the new size. A turned thumbnail that is longer moves to the end of the\n"
    "EXIF data; one that no longer fits the EXIF segment is removed, and that is said. auto trims\n"
    "the partial blocks by default, as --trim (--perfect refuses such a file instead). A file\n"
    "already upright (orientation 1 or none) is reported and left as it is; with a DESTINATION,\n"
    "the DESTINATION gets an identical copy.\n";

// Frees the JpegFile on every way out of a function. The pointer is null when the creation failed,
// so test it before use. Keep it a plain local: a copy of the holder would free the same file
// twice.
struct JpegFileHolder {
  JpegFile* file = createJpegFile();
  ~JpegFileHolder() { destroyJpegFile(file); }
};

// For --perfect: false after a message when the operation would move partial blocks of source. A
// file whose frame cannot be read is left to the transform, which says why.
bool movesWholeBlocksOnly(JpegFile* file, const std::string& source, const TransformCommand& command) {
  // Loading must come first, since the test for partial blocks works on the loaded frame. True
  // means no objection, not that the file is good: an unreadable file passes here and fails in the
  // transform.
  if (!loadJpegFile(file, source.c_str(), false, false) || !file->hasFrame ||
      !transformMovesPartialBlocks(file, command.flags))
    return true;
  // The block size follows from the sampling: with maxH and maxV both 2 it is 16 x 16, and a
  // picture of 1000 x 750 pixels has partial blocks on both sides (62.5 by 46.875 blocks).
  cliFail(source + ": " + std::to_string(file->width) + " x " + std::to_string(file->height) +
          " pixels are not whole " + std::to_string(8 * file->maxH) + " x " + std::to_string(8 * file->maxV) +
          " blocks on the sides " + command.name + " moves; not transformed (--trim drops the partial blocks)");
  return false;
}

// The coefficient store of the process, made at its first use and serving every file. It is
// never destroyed: the process's exit gives its memory back at once, where freeing it chunk by
// chunk would be a last stretch on one thread (the window keeps its store for the next files).
CoefficientStore* processStore() {
  // A function-local static is initialised once, even with several threads. A failed creation is
  // therefore not tried again, and null is passed on for every file.
  static CoefficientStore* const store = createCoefficientStore();  // null: each file makes its own
  return store;
}

// Transforms source into destination (the same path for in place) with the coefficient store of the
// process (null: one for this file), first refusing partial blocks when perfect; false after a
// message.
bool transformOne(const TransformCommand& command, const TransformOptions& options, bool perfect,
                  const std::string& source, const std::string& destination, CoefficientStore* store = nullptr) {
  JpegFileHolder holder;
  if (!holder.file) {
    cliFail("out of memory");
    return false;
  }
  // The check loads the source into the same JpegFile that the transform then works with. It has
  // already printed its reason, so nothing is added here.
  if (perfect && !movesWholeBlocksOnly(holder.file, source, command)) return false;
  // Starts as a success so that the message below has defined values to read when the transform
  // fails before it gets to writing.
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  if (transformJpegFile(holder.file, source.c_str(), destination.c_str(), options, &outcome, store))
    return true;
  // The reason is put together from the error in the JpegFile and the outcome of the write, so the
  // message must be built while holder still lives.
  cliFail(fileFailureMessage(holder.file->error, outcome, source, destination));
  return false;
}

// Turns source upright into destination (the same path for in place); false after a message.
bool uprightOne(bool perfect, const std::string& source, const std::string& destination, CoefficientStore* store) {
  JpegFileHolder holder;
  if (!holder.file) {
    cliFail("out of memory");
    return false;
  }
  if (perfect) {
    // Which transform applies depends on the file's own orientation, so it is looked up per file.
    // Null means there is none to check, and transformUpright below decides what happens with the
    // file.
    const TransformCommand* command = uprightTransformOf(holder.file, source.c_str());
    if (command && !movesWholeBlocksOnly(holder.file, source, *command)) return false;
  }
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  UprightResult result = UprightAlready;
  // Comparing the texts is enough here: the in-place loop passes the same string twice, and
  // runUpright has already refused two spellings of one file with cliSameFile.
  const char* target = source == destination ? nullptr : destination.c_str();  // null: in place
  // The argument !perfect asks for trimming, the default of auto. Under --perfect a file whose
  // partial blocks would move was refused above.
  if (!transformUpright(holder.file, source.c_str(), target, !perfect, &result, &outcome, store)) {
    cliFail(fileFailureMessage(holder.file->error, outcome, source, destination));
    return false;
  }
  // The notices name different files: an upright picture is a fact about the source, a removed
  // thumbnail one about the file that was written.
  if (result == UprightAlready) std::printf("%s\n", fileNoticeMessage(source, TextAlreadyUpright).c_str());
  if (result == UprightTurnedWithoutThumbnail) std::printf("%s\n", fileNoticeMessage(destination, TextThumbnailRemoved).c_str());
  return true;
}

// One transform with a separate destination, as an exit status.
int runSourceToDestination(const TransformCommand& command, const TransformOptions& options, bool perfect,
                           const std::string& source, const std::string& destination, bool force) {
  // Asked before the check of the output, so that naming the same file twice leads to the hint
  // about --in-place and not to a complaint that DESTINATION exists.
  if (cliSameFile(source, destination)) return cliFail("SOURCE and DESTINATION are the same file; use --in-place");
  if (checkCliOutput(destination, {}, CliOutputRules{force, false})) return 1;
  return transformOne(command, options, perfect, source, destination, processStore()) ? 0 : 1;
}

// Declared ahead because TransformCliCommand holds its address, while the body below needs
// TransformCliCommand for the help text.
int runTransform(const std::vector<std::string>& args);

// transform auto, in place or from SOURCE to DESTINATION.
int runUpright(const std::vector<std::string>& args, bool perfect, bool force) {
  // args[0] is still "auto" here, and runTransform has made sure that args[1] exists.
  if (args[1] == "--in-place") {
    if (args.size() < 3) return cliFail("--in-place needs at least one FILE", 2);
    int failures = 0;
    for (size_t i = 2; i < args.size(); ++i)
      if (!uprightOne(perfect, args[i], args[i], processStore())) ++failures;
    return failures ? 1 : 0;
  }
  // Exactly auto, SOURCE and DESTINATION; a surplus name is a usage error and is not ignored.
  if (args.size() != 3) {
    std::fputs(Usage, stderr);
    return 2;
  }
  if (cliSameFile(args[1], args[2])) return cliFail("SOURCE and DESTINATION are the same file; use --in-place");
  if (checkCliOutput(args[2], {}, CliOutputRules{force, false})) return 1;
  return uprightOne(perfect, args[1], args[2], processStore()) ? 0 : 1;
}

const CliCommand TransformCliCommand = {"transform", "mirror, rotate or invert JPEG files losslessly", Usage,
                                        runTransform};

int runTransform(const std::vector<std::string>& arguments) {
  if (cliWantsHelp(arguments, TransformCliCommand)) return 0;
  std::vector<std::string> args = arguments;
  // All flags are taken out before anything is counted: "rotate-right --trim a.jpg b.jpg" becomes
  // three entries, with the operation at 0 and SOURCE or --in-place at 1.
  const bool force = takeForceOption(&args);  // nothing to do with --in-place, which rewrites the file itself
  const bool trim = takeFlagOption(&args, "--trim");
  const bool perfect = takeFlagOption(&args, "--perfect");
  const bool recursive = takeRecursiveOption(&args);
  if (args.size() < 2) {
    std::fputs(Usage, stderr);
    return 2;
  }
  // auto goes its own way before the lookup, because it has no fixed flags: each file's
  // orientation decides them.
  if (args[0] == "auto") return runUpright(args, perfect, force);
  const TransformCommand* command = findTransformCommand(args[0].c_str());
  if (!command) return cliFail("unknown operation '" + args[0] + "' (see quillmark-cli transform --help)", 2);
  const TransformOptions options{command->flags, trim};
  if (args[1] == "--in-place") {
    if (args.size() < 3) return cliFail("--in-place needs at least one FILE", 2);
    int failures = 0;
    // The files start after the operation and --in-place. The counter goes in as well, so targets
    // that fail to expand count towards the exit status like failed transforms.
    const std::vector<std::string> files = expandCliTargets({args.begin() + 2, args.end()}, recursive, &failures);
    CliProgress progress;
    // The total is taken after the expansion, so a folder counts with its files and not as one
    // step.
    beginCliProgress(&progress, stderr, files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      stepCliProgress(&progress, i, files[i]);
      // Source and destination are the same path, which makes this a rewrite in place. A failure
      // is counted and the loop goes on.
      if (!transformOne(*command, options, perfect, files[i], files[i], processStore())) ++failures;
    }
    endCliProgress(&progress);
    return failures ? 1 : 0;
  }
  if (args.size() != 3) {
    std::fputs(Usage, stderr);
    return 2;
  }
  return runSourceToDestination(*command, options, perfect, args[1], args[2], force);
}

// Stands after TransformCliCommand because objects of one source file are initialised in the order
// they are defined.
const CliRegistration registration(TransformCliCommand);

}  // namespace
