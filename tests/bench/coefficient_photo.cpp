// Makes a large baseline photograph straight from coefficients (libjpeg's jpeg_write_coefficients, no
// pixels), and prints a digest of a file's coefficients as libjpeg reads them, to compare two files.
// Usage: coefficient_photo make OUT.jpg WIDTH HEIGHT      (4:2:0, quality 90 tables, restarts none)
//        coefficient_photo digest FILE.jpg [--negated]   (the digest of every coefficient negated)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jpeglib.h"

namespace {

// Natural index of each zig-zag position (T.81 figure A.6).
const int ZigzagToNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

uint64_t nextRandom(uint64_t& state) {  // xorshift64*
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 2685821657736338717ull;
}

// One block as a photograph's: a DC that wanders, the low frequencies often set and small, fewer and
// smaller ones further on (luma keeps about a fifth of its coefficients, chroma fewer).
void fillBlock(JCOEF* block, int16_t& dc, uint64_t& random, bool luma) {
  std::memset(block, 0, 64 * sizeof(JCOEF));
  dc = static_cast<int16_t>(dc + int(nextRandom(random) % 21) - 10);
  if (dc > 120) dc = 120;
  if (dc < -120) dc = -120;
  block[0] = dc;
  int reach = luma ? 40 : 12;
  for (int k = 1; k < reach; ++k) {
    uint64_t r = nextRandom(random);
    if (int(r % 64) >= (luma ? 40 : 24) - k) continue;
    int magnitude = 1 + int((r >> 8) % (k < 6 ? 24 : 4));
    block[ZigzagToNatural[k]] = static_cast<JCOEF>((r >> 20) & 1 ? magnitude : -magnitude);
  }
}

int makePhoto(const char* path, int width, int height) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return 1;
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 2;
  for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  // The block grid of each component, padded to whole MCUs as jpeg_write_coefficients expects.
  int mcuColumns = (width + 15) / 16, mcuRows = (height + 15) / 16;
  jvirt_barray_ptr arrays[3];
  for (int c = 0; c < 3; ++c) {
    int f = c == 0 ? 2 : 1;
    arrays[c] = info.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE,
                                              JDIMENSION(mcuColumns * f), JDIMENSION(mcuRows * f), JDIMENSION(f));
  }
  info.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&info));
  uint64_t random = 0x9E3779B97F4A7C15ull;
  for (int c = 0; c < 3; ++c) {
    int f = c == 0 ? 2 : 1;
    int16_t dc = 0;
    for (int row = 0; row < mcuRows * f; ++row) {
      JBLOCKARRAY line = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c],
                                                      JDIMENSION(row), 1, TRUE);
      for (int column = 0; column < mcuColumns * f; ++column) fillBlock(line[0][column], dc, random, c == 0);
    }
  }
  jpeg_write_coefficients(&info, arrays);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0 ? 0 : 1;
}

// FNV-1a over the size, the factors and every coefficient of every component, row by row.
int printDigest(const char* path, bool negated) {
  FILE* in = std::fopen(path, "rb");
  if (!in) return 1;
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, in);
  jpeg_read_header(&info, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  mix(info.image_width);
  mix(info.image_height);
  for (int c = 0; c < info.num_components; ++c) {
    jpeg_component_info* comp = &info.comp_info[c];
    mix(uint32_t(comp->h_samp_factor << 8 | comp->v_samp_factor));
    for (JDIMENSION row = 0; row < comp->height_in_blocks; ++row) {
      JBLOCKARRAY line = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c], row, 1, FALSE);
      for (JDIMENSION column = 0; column < comp->width_in_blocks; ++column)
        for (int k = 0; k < 64; ++k) mix(uint16_t(negated ? -line[0][column][k] : line[0][column][k]));
    }
  }
  std::printf("%ux%u %016llx warnings %ld\n", info.image_width, info.image_height, (unsigned long long)hash,
              error.num_warnings);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(in);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "make") == 0) return makePhoto(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "digest") == 0)
    return printDigest(argv[2], argc == 4 && std::strcmp(argv[3], "--negated") == 0);
  std::fprintf(stderr, "usage: coefficient_photo make OUT.jpg WIDTH HEIGHT | digest FILE.jpg [--negated]\n");
  return 2;
}
