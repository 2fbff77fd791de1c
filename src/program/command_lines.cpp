#include "program/command_lines.h"

#include <initializer_list>

namespace zipnav {

namespace {

std::string Concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

// One part between delimiters cut to 8.3 around its last dot.
std::string CutPart(std::string_view part) {
  size_t dot = part.rfind('.');
  if (dot == std::string_view::npos) return std::string(part.substr(0, 8));
  return Concat({part.substr(0, dot).substr(0, 8), ".", part.substr(dot + 1).substr(0, 3)});
}

}  // namespace

std::string StripExt(std::string_view text) { return std::string(text.substr(0, text.find('.'))); }

std::string TidyPath(std::string_view text) {
  std::string collapsed(text);
  // From the end, so a run shrinks pair by pair; a pair at the start or after a colon
  // stays (UNC-like start, "C:\\" as the program joins it in a root).
  for (size_t i = collapsed.size() < 2 ? 0 : collapsed.size() - 1; i-- > 0;) {
    if (collapsed[i] == '\\' && collapsed[i + 1] == '\\' && i > 0 && collapsed[i - 1] != ':')
      collapsed.erase(i + 1, 1);
  }
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i <= collapsed.size(); ++i) {
    if (i == collapsed.size() || collapsed[i] == '\\' || collapsed[i] == ':') {
      out += CutPart(std::string_view(collapsed).substr(start, i - start));
      if (i < collapsed.size()) out += collapsed[i];
      start = i + 1;
    }
  }
  return out;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  return Concat({dir, "\\", name});
}

std::string EraseWorkFileLine() { return "erase c:\\file_id.diz > nul"; }

std::string ClearTempDirLine(std::string_view deltree) {
  return Concat({deltree, " /y c:\\zipnav.tmp > nul "});
}

std::string RunProgramLine(std::string_view current_path) { return std::string(current_path); }

std::string ConversionUnpackLine(std::string_view tool, std::string_view current_path) {
  return Concat({tool, " x ", current_path, " > nul"});
}

std::string PackConversionLine(std::string_view pkzip) {
  return Concat({pkzip, " ", kPackingCopy, " c:*.* -r > nul "});
}

std::string PlaceConversionLine(std::string_view move, std::string_view target) {
  return Concat({move, " ", kPackingCopy, " ", target, " > nul"});
}

std::string DeleteSourceLine(std::string_view deltree, std::string_view current_path) {
  return Concat({deltree, " /y ", current_path, " > nul "});
}

std::string FetchDescriptionLine(std::string_view pkunzip, std::string_view current_path) {
  return Concat({pkunzip, " ", current_path, " -o -limit=", std::to_string(kDescriptionLimit),
                 " file_id.diz c:\\ >nul"});
}

std::string TestLine(std::string_view pkunzip, std::string_view current_path) {
  return Concat({pkunzip, " -t ", current_path, "> c:\\file_id.diz "});
}

std::string RepairLine(std::string_view pkzipfix, std::string_view current_path) {
  return Concat({pkzipfix, " ", current_path, " > c:\\file_id.diz"});
}

std::string ReplaceLine(std::string_view move, std::string_view current_path) {
  return Concat({move, " /y c:\\dos\\pkfixed.zip ", current_path, " > nul"});
}

std::string TestRepairedLine(std::string_view pkunzip) {
  return Concat({pkunzip, " -t c:\\dos\\pkfixed.zip >> c:\\file_id.diz"});
}

std::string ListLine(std::string_view pkunzip, std::string_view current_path) {
  return Concat({pkunzip, " -c -v ", current_path, " > c:\\file_id.diz "});
}

std::string ExtractTextFilesLine(std::string_view pkunzip, std::string_view current_path) {
  return Concat({pkunzip, " -o -limit=", std::to_string(kTextViewLimitMiB), "M ", current_path,
                 " *.diz *.nfo *.txt *.doc read*.* c:\\zipnav.tmp > nul"});
}

std::string RemoveTextTempDirLine(std::string_view deltree) {
  return Concat({deltree, " /y c:\\zipnav.tmp >nul"});
}

std::string UnpackLine(std::string_view pkunzip, std::string_view archive) {
  return Concat({pkunzip, " -o ", archive, " \\zipnav.tmp > nul"});
}

std::string UnpackFromFolderLine(std::string_view pkunzip, std::string_view name) {
  return Concat({pkunzip, " -o ", name, " c:\\zipnav.tmp > nul"});
}

std::string RepackLine(std::string_view pkzip, std::string_view archive) {
  return Concat({pkzip, " ", archive, " c:*.* -r -ex > nul"});
}

std::string RemoveRepackTempDirLine(std::string_view deltree) {
  return Concat({deltree, " /y c:\\zipnav.tmp > nul"});
}

std::string ReplaceByCopyLine(std::string_view move, std::string_view copy,
                              std::string_view archive) {
  return Concat({move, " /y ", copy, " ", archive, " > nul"});
}

std::string AddInfoFileLine(std::string_view pkzip, std::string_view current_path) {
  return Concat({pkzip, " -a ", current_path, " c:\\vexor.nfo >nul"});
}

std::string SetCommentLine(std::string_view pkzip, std::string_view current_path) {
  return Concat({pkzip, " -z ", current_path, " < c:\\vexor.com > nul"});
}

std::string AddMarkedLine(std::string_view pkzip, std::string_view current_path,
                          std::string_view work_path) {
  return Concat({pkzip, " -a ", current_path, " ", work_path, " >nul"});
}

std::string CreateLine(std::string_view pkzip, std::string_view new_archive_path,
                       std::string_view work_path) {
  return Concat({pkzip, " -a ", new_archive_path, " ", work_path, " >nul"});
}

std::string DeleteMarkedLine(std::string_view deltree, std::string_view work_path) {
  return Concat({deltree, " /Y ", work_path, " >nul"});
}

std::string DeleteOneLine(std::string_view deltree, std::string_view current_path) {
  return Concat({deltree, " /Y ", current_path, " >nul"});
}

std::string MoveLine(std::string_view move, std::string_view current_path,
                     std::string_view move_target) {
  return Concat({move, " /Y ", current_path, " ", move_target, " >nul"});
}

std::string SaveDescriptionLine(std::string_view pkzip, std::string_view current_path) {
  return Concat({pkzip, " -a ", current_path, " c:\\file_id.diz >nul"});
}

std::string RemoveDescriptionLine(std::string_view pkzip, std::string_view current_path) {
  return Concat({pkzip, " -d ", current_path, " file_id.diz >nul"});
}

}  // namespace zipnav
