#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "tests/platform/dos/dos_fixture.h"

namespace zipnav::dos::test {
namespace {

class DosSearchTest : public ::testing::Test {
 protected:
  DosSearchTest() : machine_(DrivesConfig({{'C', c_.path()}})) {
    c_.Write("FILES/ARC.ZIP", std::string(1500, 'x'));
    c_.Write("FILES/Second Archive.zip", "");
    c_.Write("FILES/README", "r");
    c_.Write("FILES/.hidden.zip", "h");
    c_.Write("FILES/.z", "h");
    c_.Write("FILES/locked.zip", "l");
    chmod((c_.path() / "FILES/locked.zip").c_str(), 0444);
    fs::create_directory(c_.path() / "FILES/SUB");
    fs::create_directory(c_.path() / "FILES/sub.zip");  // a directory that matches the mask
    EXPECT_EQ(machine_.ChangeDir("C:\\FILES"), Status::kOk);
  }
  std::map<std::string, DirEntry> Entries(std::string_view spec, uint8_t attr = kAnyFile) {
    std::map<std::string, DirEntry> entries;
    machine_.FindFiles(spec, attr, [&](const DirEntry& entry) {
      entries[entry.name] = entry;
      return true;
    });
    return entries;
  }
  TempDir c_;
  Machine machine_;
};

TEST_F(DosSearchTest, MasksAndAttributesChooseEntries) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(Listing(machine_, "*.*"),
            (Names{".", "..", "HIDDEN~1.ZIP", "Z~1", "ARC.ZIP", "README", "SUB", "SECOND~1.ZIP", "LOCKED.ZIP", "SUB.ZIP"}));
  EXPECT_EQ(Listing(machine_, "*.ZIP", 0x2F),  // the panel's file pass: no directories
            (Names{"HIDDEN~1.ZIP", "ARC.ZIP", "SECOND~1.ZIP", "LOCKED.ZIP"}));
  EXPECT_EQ(Listing(machine_, "*.zip", kArchive | kReadOnly),  // hidden ones only when asked
            (Names{"ARC.ZIP", "SECOND~1.ZIP", "LOCKED.ZIP"}));
  EXPECT_EQ(Listing(machine_, "*", kAnyFile), (Names{".", "..", "Z~1", "README", "SUB"}));
  EXPECT_EQ(Listing(machine_, "*", kDirectory), (Names{".", "..", "README", "SUB"}));
  EXPECT_EQ(Listing(machine_, "C:\\FILES\\A*.*", 0), (Names{"ARC.ZIP"}));
  EXPECT_EQ(Listing(machine_, "c:sub", kDirectory), (Names{"SUB"}));
  EXPECT_EQ(Listing(machine_, "\\*.*", kDirectory), (Names{"FILES"}));  // no dots in a root
}

TEST_F(DosSearchTest, EntryFields) {
  fs::last_write_time(c_.path() / "FILES/ARC.ZIP",
                      fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  auto entries = Entries("*.*");
  EXPECT_EQ(entries["ARC.ZIP"].attr, kArchive);
  EXPECT_EQ(entries["ARC.ZIP"].size, 1500u);
  EXPECT_EQ(entries["LOCKED.ZIP"].attr, kArchive | kReadOnly);
  EXPECT_EQ(entries["HIDDEN~1.ZIP"].attr, kArchive | kHidden);
  EXPECT_EQ(entries["Z~1"].attr, kArchive | kHidden);
  EXPECT_EQ(entries["SUB"].attr, kDirectory);
  EXPECT_EQ(entries["SUB"].size, 0u);
  EXPECT_EQ(entries[".."].attr, kDirectory);
  EXPECT_EQ(entries["HIDDEN~1.ZIP"].host_name, ".hidden.zip");
  EXPECT_EQ(entries[".."].host_name, "..");
  struct stat st;
  ASSERT_EQ(stat((c_.path() / "FILES/ARC.ZIP").c_str(), &st), 0);
  EXPECT_EQ(entries["ARC.ZIP"].time, PackDosTime(st.st_mtime));
  EXPECT_NE(entries["ARC.ZIP"].time, entries["README"].time);
}

TEST_F(DosSearchTest, StatusesAndEarlyStop) {
  EXPECT_EQ(machine_.FindFiles("*.ARJ", kAnyFile, [](const DirEntry&) { return true; }), Status::kNoMoreFiles);
  EXPECT_EQ(machine_.FindFiles("\\NOWHERE\\*.*", kAnyFile, [](const DirEntry&) { return true; }),
            Status::kPathNotFound);
  EXPECT_EQ(machine_.FindFiles("Q:\\*.*", kAnyFile, [](const DirEntry&) { return true; }), Status::kPathNotFound);
  int seen = 0;
  EXPECT_EQ(machine_.FindFiles("*.*", kAnyFile, [&](const DirEntry&) { return ++seen < 3; }), Status::kOk);
  EXPECT_EQ(seen, 3);
}

TEST_F(DosSearchTest, SocketsFifosAndLinks) {
  ASSERT_EQ(mkfifo((c_.path() / "FILES/PIPE.ZIP").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (c_.path() / "FILES/SOCK.ZIP").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink(c_.path() / "FILES/ARC.ZIP", c_.path() / "FILES/LINK.ZIP");
  fs::create_symlink(c_.path() / "FILES/SUB", c_.path() / "FILES/LINKDIR");
  fs::create_symlink(c_.path() / "nowhere", c_.path() / "FILES/DANGLE.ZIP");

  auto entries = Entries("*.*");
  close(sock);
  EXPECT_FALSE(entries.count("PIPE.ZIP"));
  EXPECT_FALSE(entries.count("SOCK.ZIP"));
  EXPECT_EQ(machine_.Resolve("PIPE.ZIP"), std::nullopt);
  EXPECT_EQ(entries["LINK.ZIP"].size, 1500u);  // followed for listing
  EXPECT_EQ(entries["LINKDIR"].attr, kDirectory);
  EXPECT_EQ(entries["DANGLE.ZIP"].attr, kArchive);  // shown, so it can be deleted
}

TEST_F(DosSearchTest, EveryListedNameResolvesBackToItsHostEntry) {
  for (const char* name : {"a b.txt", "A B.TXT", "x.y.z", ".rc", "nul", "UPPER.TXT", "upper.txt",
                           "caf\xC3\xA9.diz", "\xE2\x98\xBA.txt", "very long name indeed.nfo"})
    c_.Write(fs::path("MIX") / name, name);
  std::vector<std::string> names = Listing(machine_, "\\MIX\\*.*");
  ASSERT_EQ(names.size(), 12u);  // with "." and ".."
  std::set<fs::path> hosts;
  for (const auto& name : names) {
    if (name == "." || name == "..") continue;
    auto host = machine_.Resolve("\\MIX\\" + name);
    ASSERT_TRUE(host) << name;
    hosts.insert(*host);
    EXPECT_EQ(machine_.DosPathOf(*host), "C:\\MIX\\" + name);
  }
  EXPECT_EQ(hosts.size(), 10u);
}

}  // namespace
}  // namespace zipnav::dos::test
