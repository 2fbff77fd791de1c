#pragma once
// One archive's work for zipnav-process: test, description, repair, conversion, repack,
// stamp and ad, in a private drive C (the worker's own, kept from archive to archive, when
// nothing is to change). The archive itself changes only at the end, in one rename (and for
// a repair or a conversion one link beside it), so a run that is stopped leaves it as it was
// or fully processed.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zipnav::process {

struct Options {
  bool test = false, describe = false, raw = false, json = false, recursive = false;
  bool repair = false, convert = false, delete_source = false, maximize = false;
  bool stamp = false, ad = false;
  int jobs = 0;
  std::string files_bbs;
  bool Modifies() const { return repair || convert || maximize || stamp || ad; }
};

// What the work needs from outside: the tools, ZIPNAV.SYS, the ad files of the user's drive C.
struct Setup {
  std::filesystem::path tools_dir;
  std::filesystem::path data_dir;  // ZIPNAV.GRP and ZIPNAV.SYS
  std::filesystem::path ad_info, ad_comment;  // VEXOR.NFO, VEXOR.COM; empty when absent
  bool has_arj = false, has_arc = false;
};

struct Outcome {
  std::string path;             // the archive as found
  std::string type;             // "zip", "lzh", "arj", "arc"
  std::string test;             // "clean", "damaged", "cannot verify"; empty when not tested
  bool has_description = false;
  bool description_unreadable = false;  // there, but it could not be fetched (see error)
  std::string description;      // FILE_ID.DIZ as stored (CP437)
  std::vector<std::string> actions;  // what was done, one phrase each
  std::vector<std::string> lost;     // members a repair could not recover, as listed before
  std::string error;            // why something asked could not be done; empty when all did
  std::string result_path;      // the archive after the work (the ZIP of a conversion)
  bool repaired = false;
  // Whether the archive counts against the exit code: damaged and not repaired, or a step
  // that failed.
  bool Failed() const { return !error.empty() || (test == "damaged" && !repaired); }
  // Done, but not whole: a repair that lost members.
  bool Partial() const { return !lost.empty(); }
};

// The archive types by extension, case-insensitive; empty when it is none of them.
std::string ArchiveType(const std::filesystem::path& path);

// The description's lines without their line ends, trailing lines of only blank characters
// dropped.
std::vector<std::string> DescriptionLines(const std::string& text, std::string_view blank);

// From a signal handler: the tools are not started any more, so the archive at hand is
// left as it was.
void RequestStop();

// Removes what the worker kept between archives; the last call of a worker.
void EndWork();

Outcome ProcessArchive(const std::filesystem::path& archive, const Options& options,
                       const Setup& setup);

}  // namespace zipnav::process
