#pragma once
// The program's fixed locations on drive C.
#include <string_view>

namespace zipnav {

inline constexpr std::string_view kWorkFile = "c:\\file_id.diz";
inline constexpr std::string_view kTempDir = "c:\\zipnav.tmp";
inline constexpr std::string_view kInfoFile = "c:\\vexor.nfo";
inline constexpr std::string_view kCommentFile = "c:\\vexor.com";
inline constexpr std::string_view kRepairedArchive = "c:\\dos\\pkfixed.zip";
// An archive is rebuilt here (F4, the LHA conversion) and takes its place only when whole.
inline constexpr std::string_view kPackingCopy = "c:\\zipnav.$$$";

}  // namespace zipnav
