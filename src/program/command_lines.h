#pragma once
// Every command line the program hands to the outside programs, one function per line
// form, built by plain concatenation: operands are DOS 8.3 paths without blanks, so
// nothing is quoted. The blanks and letter case of each form are part of it.
#include <string>
#include <string_view>

#include "platform/dos/result.h"
#include "program/paths.h"

namespace zipnav {

// The characters before the first "." (a dot in a directory name cuts the path there).
std::string StripExt(std::string_view text);
// A typed name or path in DOS form: doubled backslashes collapsed (except at the start and
// after a colon), every part cut to 8.3.
std::string TidyPath(std::string_view text);
// Directory, one backslash, name; in a root ("C:\") this gives two backslashes in a row.
std::string JoinPath(std::string_view dir, std::string_view name);

// Exit.
std::string EraseWorkFileLine();
// Clean-up of the temporary directory, also after an LHA conversion.
std::string ClearTempDirLine(std::string_view deltree);
// Select action.
std::string RunProgramLine(std::string_view current_path);
// LHA.EXE, ARJ.EXE or ARC.EXE unpacking into the current directory with the stored folders.
std::string ConversionUnpackLine(std::string_view tool, std::string_view current_path);
// The conversion packs into the packing copy, which becomes target only when it tests whole;
// without /y, so never over a ZIP that is there.
std::string PackConversionLine(std::string_view pkzip);
std::string PlaceConversionLine(std::string_view move, std::string_view target);
std::string DeleteSourceLine(std::string_view deltree, std::string_view current_path);
// The description fetch takes no FILE_ID.DIZ larger than this: many times what the
// description screen shows (17 lines of 46), never what could fill memory or drive C.
inline constexpr size_t kDescriptionLimit = 8192;
// PKUNZIP's exit codes when it refused a member over the limit, found no member to extract,
// and met a full disk.
inline constexpr int kPkunzipTooLarge = 3;
inline constexpr int kPkunzipNoneFound = 11;
inline constexpr int kPkunzipDiskFull = dos::kExitNoSpace;
std::string FetchDescriptionLine(std::string_view pkunzip, std::string_view current_path);
// Test and repair.
std::string TestLine(std::string_view pkunzip, std::string_view current_path);
std::string RepairLine(std::string_view pkzipfix, std::string_view current_path);
std::string ReplaceLine(std::string_view move, std::string_view current_path);
// The repaired archive's test, added to the repair report.
std::string TestRepairedLine(std::string_view pkunzip);
// Contents and text-file views.
std::string ListLine(std::string_view pkunzip, std::string_view current_path);
// Alt+V unpacks no text file larger than this (in MiB), whatever the archive claims: enough
// for any read-me, never what fills drive C.
inline constexpr int kTextViewLimitMiB = 4;
std::string ExtractTextFilesLine(std::string_view pkunzip, std::string_view current_path);
std::string RemoveTextTempDirLine(std::string_view deltree);
// Maximum-compression repack.
std::string UnpackLine(std::string_view pkunzip, std::string_view archive);
// The same from the archive's folder (a shorter operand), where the current drive need not
// be C.
std::string UnpackFromFolderLine(std::string_view pkunzip, std::string_view name);
std::string RepackLine(std::string_view pkzip, std::string_view archive);
std::string RemoveRepackTempDirLine(std::string_view deltree);
// The repacked copy, once it tests clean, put in the archive's place.
std::string ReplaceByCopyLine(std::string_view move, std::string_view copy,
                              std::string_view archive);
// Adding and creating.
std::string AddInfoFileLine(std::string_view pkzip, std::string_view current_path);
std::string SetCommentLine(std::string_view pkzip, std::string_view current_path);
std::string AddMarkedLine(std::string_view pkzip, std::string_view current_path,
                          std::string_view work_path);
std::string CreateLine(std::string_view pkzip, std::string_view new_archive_path,
                       std::string_view work_path);
// File management.
std::string DeleteMarkedLine(std::string_view deltree, std::string_view work_path);
std::string DeleteOneLine(std::string_view deltree, std::string_view current_path);
std::string MoveLine(std::string_view move, std::string_view current_path,
                     std::string_view move_target);
// Description screen.
std::string SaveDescriptionLine(std::string_view pkzip, std::string_view current_path);
std::string RemoveDescriptionLine(std::string_view pkzip, std::string_view current_path);

}  // namespace zipnav
