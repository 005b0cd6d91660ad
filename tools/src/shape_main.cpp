// gelvaro-shape: writes shape files (".fsh") from PNG images and text
// pictures (picture_tool.h), and lists them.
//
//   gelvaro-shape build [--format N] [--mips] [--dxt1|--dxt3|--dxt5] [--pack] [--info] [--id XXXX] OUTPUT.fsh
//                       [--names TEXT] [--rect X,Y,W,H]... NAME=PICTURE...
//   gelvaro-shape list FILE.fsh
//
// --format takes a pixel format number (default 32: 8888). The directory
// holds the first four characters of NAME; a longer NAME is also the label.
// --info gives every entry an information block (where the graphics library
// keeps an entry's texture). --names and --rect give the next entry a name text and named rectangles
// (as a text picture's "names" and "rect" lines do).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "picture_tool.h"
#include "platform/image/shape_file.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: gelvaro-shape build [--format N] [--mips] [--dxt1|--dxt3|--dxt5] [--pack] [--info] [--id XXXX] OUTPUT.fsh "
               "[--names TEXT] [--rect X,Y,W,H]... NAME=PICTURE...\n"
               "       gelvaro-shape list FILE.fsh\n");
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "gelvaro-shape: %s\n", message.c_str());
  return 1;
}

int list(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tools::readFile(path, &bytes, &error)) return fail(error);
  // The reader needs 4-byte aligned storage.
  std::vector<uint32_t> image((bytes.size() + 3) / 4);
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(image.data()));
  if (!FSH_check(image.data(), bytes.size())) return fail(path + ": not a shape file, or a damaged one");
  for (int i = 0; i < FSH_count(image.data()); ++i) {
    char name[5];
    SHAPE_entryname(image.data(), i, name);
    const Shape* shape = FSH_entry(image.data(), i);
    const char* label = SHAPE_findlabel(shape);
    const char* names = SHAPE_findname(shape);
    std::printf("%s %s type $%02x %d x %d mips %d%s%s%s\n", name, label ? label : "-", shape->code(), shape->width,
                shape->height, shape->mips(), SHAPE_findblock(shape) ? " palette" : "", names ? " names " : "",
                names ? names : "");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tools::start();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "list") return list(args[1]);
  if (args.empty() || args[0] != "build") return usage();
  tools::ShapeOptions options;
  size_t i = 1;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& a = args[i];
    if (a == "--mips")
      options.mips = true;
    else if (a == "--pack")
      options.pack = true;
    else if (a == "--info")
      options.info = true;
    else if (a == "--dxt1" || a == "--dxt3" || a == "--dxt5")
      options.dxt = a.back() - '0';
    else if (a == "--format" && i + 1 < args.size())
      options.format = std::atoi(args[++i].c_str());
    else if (a == "--id" && i + 1 < args.size())
      options.id = args[++i];
    else
      return usage();
  }
  if (args.size() - i < 2) return usage();
  const std::string output = args[i++];
  std::vector<tools::PictureEntry> entries;
  tools::PictureAttachments extras;
  for (; i < args.size(); ++i) {
    if (args[i] == "--names" && i + 1 < args.size()) {
      extras.names = args[++i];
      continue;
    }
    if (args[i] == "--rect" && i + 1 < args.size()) {
      int rect[4];
      char end;
      if (std::sscanf(args[++i].c_str(), "%d,%d,%d,%d%c", &rect[0], &rect[1], &rect[2], &rect[3], &end) != 4)
        return usage();
      extras.rects.insert(extras.rects.end(), rect, rect + 4);
      continue;
    }
    size_t equals = args[i].find('=');
    if (equals == std::string::npos) return usage();
    entries.push_back({args[i].substr(0, equals), args[i].substr(equals + 1), extras});
    extras = {};
  }
  std::vector<uint8_t> file;
  std::string error;
  if (!tools::buildShapeFile(entries, options, &file, error)) return fail(error);
  return tools::writeFile(output, file, &error) ? 0 : fail(error);
}
