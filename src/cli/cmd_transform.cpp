// quillmark-cli transform: one of the six lossless transforms from SOURCE to DESTINATION, or over
// files in place as the program's command does it (a copy kept, the time kept, the copy put back).
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "cli.h"
#include "jpeg/jpeg_file.h"
#include "shell/error_text.h"
#include "transform/transform.h"
#include "uikit/texts.h"

namespace fs = std::filesystem;

namespace {

const char Usage[] =
    "usage: quillmark-cli transform OPERATION SOURCE DESTINATION\n"
    "       quillmark-cli transform OPERATION --in-place FILE...\n\n"
    "Transforms baseline JPEG files losslessly, by rearranging their coefficients.\n"
    "OPERATION is one of:\n"
    "  mirror-x       mirror left-right\n"
    "  mirror-y       mirror top-bottom\n"
    "  rotate-right   rotate 90 degrees clockwise\n"
    "  rotate-180     rotate 180 degrees\n"
    "  rotate-left    rotate 90 degrees counter-clockwise\n"
    "  negative       invert brightness and colours\n\n"
    "A side that is not a multiple of the block size grows to it when it is mirrored.\n"
    "With --in-place each FILE is copied to the temporary folder, transformed over itself and keeps\n"
    "its modification time; when the transform fails the copy is put back.\n";

// What went wrong, in the program's own words where it has them.
std::string describeError(JpegError code) {
  unsigned id = JpegErrorText(code);
  const char* text = id ? LoadText(id) : "";
  if (text && *text) return text;
  switch (code) {
    case JpegErrorNone: return "the file could not be transformed";
    case JpegErrorNoMemory: return "out of memory";
    case JpegErrorScanComponents: return "the scan has neither one nor three components";
    case JpegErrorScanFrameCount: return "the scan does not hold every component of the frame";
    case JpegErrorScanComponentId: return "the scan names a component the frame does not have";
    case JpegErrorScanEnd: return "the file ends inside the image data";
    case JpegErrorAborted: return "cancelled";
    default: return "error " + std::to_string(code);
  }
}

struct JpegFileHolder {
  JpegFile* file = createJpegFile();
  ~JpegFileHolder() { destroyJpegFile(file); }
};

bool transformOne(const TransformFlags& f, JpegFile* file, const std::string& source, const std::string& target) {
  return transformJpegFile(file, source.c_str(), target.c_str(), f.mirrorX, f.mirrorY, f.transpose, f.negative);
}

int runSourceToDestination(const TransformCommand& command, const std::string& source,
                           const std::string& destination) {
  std::error_code ec;
  if (fs::exists(destination, ec) && fs::equivalent(source, destination, ec))
    return cliFail("SOURCE and DESTINATION are the same file; use --in-place");
  JpegFileHolder holder;
  if (!holder.file) return cliFail("out of memory");
  if (!transformOne(command.flags, holder.file, source, destination)) {
    int code = holder.file->error;
    fs::remove(destination, ec);  // never leave a half-written file behind
    return cliFail(source + ": " + describeError(code));
  }
  return 0;
}

std::string temporaryCopyPath(const fs::path& file) {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  if (ec) folder = file.parent_path();
  std::random_device random;
  return (folder / ("__tmp-" + std::to_string(random()) + "-" + file.filename().string())).string();
}

// Transforms one file over itself; false (with a message printed) when it stays as it was.
bool transformInPlace(const TransformCommand& command, const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    cliFail(path + ": no such file");
    return false;
  }
  fs::file_time_type modified = fs::last_write_time(path, ec);
  if (ec) {
    cliFail(path + ": cannot read the modification time");
    return false;
  }
  std::string copy = temporaryCopyPath(path);
  if (!fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec)) {
    cliFail(path + ": cannot make the temporary copy " + copy + " (file not changed)");
    return false;
  }
  JpegFileHolder holder;
  bool ok = holder.file && transformOne(command.flags, holder.file, copy, path);
  if (!ok) {
    int code = holder.file ? holder.file->error : JpegErrorNoMemory;
    std::error_code restore;
    fs::copy_file(copy, path, fs::copy_options::overwrite_existing, restore);
    if (!restore) fs::last_write_time(path, modified, restore);
    if (restore) {
      cliFail(path + ": " + describeError(code) + "; the original could not be put back and stays in " + copy);
      return false;
    }
    fs::remove(copy, ec);
    cliFail(path + ": " + describeError(code));
    return false;
  }
  fs::last_write_time(path, modified, ec);
  fs::remove(copy, ec);
  return true;
}

int runTransform(const std::vector<std::string>& args);

const CliCommand TransformCliCommand = {"transform", "mirror, rotate or invert JPEG files losslessly", Usage,
                                        runTransform};

int runTransform(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, TransformCliCommand)) return 0;
  if (args.size() < 2) {
    std::fputs(Usage, stderr);
    return 2;
  }
  const TransformCommand* command = findTransformCommand(args[0].c_str());
  if (!command) return cliFail("unknown operation '" + args[0] + "' (see quillmark-cli transform --help)", 2);
  if (args[1] == "--in-place") {
    if (args.size() < 3) return cliFail("--in-place needs at least one FILE", 2);
    int failures = 0;
    for (size_t i = 2; i < args.size(); ++i)
      if (!transformInPlace(*command, args[i])) ++failures;
    return failures ? 1 : 0;
  }
  if (args.size() != 3) {
    std::fputs(Usage, stderr);
    return 2;
  }
  return runSourceToDestination(*command, args[1], args[2]);
}

const CliRegistration registration(TransformCliCommand);

}  // namespace
