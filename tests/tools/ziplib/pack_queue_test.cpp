// Packing while libzip writes (pkzip's members): within the budget's own count whatever the
// sizes, in libzip's order, and a file that cannot be read fails the write by name.
#include <gtest/gtest.h>

#include "tests/support/zip_tools.h"
#include "ziplib/pack_queue.h"

namespace zipnav::test {
namespace {

struct Written {
  std::string failure;
  uint64_t peak = 0;
  std::vector<size_t> reported;
};

Written PackInto(const fs::path& archive, const std::vector<fs::path>& files) {
  Written written;
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(zip, nullptr);
  {
    ziplib::PackQueue queue(12, 9, archive.parent_path(), [&](size_t id, const ziplib::Packed& p) {
      written.reported.push_back(id);
      zip_set_file_compression(zip, id, p.method, 0);
    });
    std::vector<size_t> order;
    for (const auto& file : files) {
      std::error_code gone;
      zip_source_t* source = queue.Add(zip, file, fs::file_size(file, gone), 0);
      EXPECT_GE(zip_file_add(zip, file.filename().c_str(), source, 0), 0);
      order.push_back(order.size());
    }
    queue.Start(order);
    if (zip_close(zip) != 0) {
      written.failure = queue.failure();
      zip_discard(zip);
    }
    written.peak = queue.peak_bytes();
  }
  return written;
}

TEST(PackQueue, PacksFilesOfEverySizeWithinTheBudget) {
  Drive d;
  // Three bigger than memory packing takes, a dozen that fill the budget a few at a time,
  // many small ones, and noise that stays stored.
  ASSERT_EQ(d.Python(R"(
import os
os.mkdir('IN')
for i in range(3):
    open('IN/BIG%d.TXT' % i, 'wb').write((b'big %d ' % i) * (4 << 20))
for i in range(12):
    open('IN/MID%02d.TXT' % i, 'wb').write((b'mid %d ' % i) * (1 << 20))
for i in range(200):
    open('IN/S%03d.TXT' % i, 'wb').write((b'small %d ' % i) * 40)
open('IN/NOISE.BIN', 'wb').write(os.urandom(3 << 20))
)").status, 0);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(d / "IN")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  Written written = PackInto(d / "OUT.ZIP", files);
  EXPECT_EQ(written.failure, "");
  EXPECT_GT(written.peak, uint64_t{10} << 20);
  EXPECT_LE(written.peak, ziplib::kPackBudget);
  std::vector<size_t> in_order(files.size());
  for (size_t i = 0; i < in_order.size(); ++i) in_order[i] = i;
  EXPECT_EQ(written.reported, in_order);
  EXPECT_EQ(d.Host("unzip -tqq OUT.ZIP").status, 0);
  const std::string listing = d.Host("unzip -v OUT.ZIP").out;
  EXPECT_TRUE(Contains(listing, " 3145728  Stored  3145728   0%")) << listing;
  EXPECT_TRUE(Contains(listing, "BIG2.TXT")) << listing;
}

TEST(PackQueue, AFileThatCannotBeReadFailsTheWriteByName) {
  Drive d;
  d.Write("IN/A.TXT", "first");
  // B.TXT went between the listing and the packing.
  Written written = PackInto(d / "OUT.ZIP", {d / "IN/A.TXT", d / "IN/B.TXT"});
  EXPECT_TRUE(Contains(written.failure, "cannot read")) << written.failure;
  EXPECT_TRUE(Contains(written.failure, "B.TXT")) << written.failure;
  EXPECT_FALSE(fs::exists(d / "OUT.ZIP"));
}

}  // namespace
}  // namespace zipnav::test
