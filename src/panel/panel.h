#pragma once
// The main directory panel: the toolkit's DirList in the main screen's configuration,
// reading keys through PanelKeyTable.
//
// Its operations are DirList's: Process, LastCommand, CurrentName, CurrentPath,
// CurrentDir, CurrentIndex, EntryName, EntryCount, MarkedCount, FirstMarked, NextMarked,
// Reread, ReadNow, RemoveEntry, SetMasks, SetSortOrder, SetShowDrives.
//
// A drive entry is not a file: CurrentPath gives its bare letter. A command that acts on a
// file checks CurrentIsFile() (or CurrentKind()) first and refuses anything else.
#include <array>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "toolkit/colour_set.h"
#include "toolkit/dir_list.h"

namespace zipnav {

// The main panel is a DirList (the run state holds it as one) with the main screen's clicks.
class Panel : public DirList {
 public:
  using DirList::DirList;

 protected:
  // The main screen's key reference box: a click on the line of F1 to F9 runs that key.
  uint8_t CommandAt(int col, int row) const override;
};

// The archive masks the panel starts with.
inline const std::array<std::string, 5> kArchiveMasks{"*.ZIP", "*.LHA", "*.LZH", "*.ARJ",
                                                      "*.ARC"};

// colour_set_0 is colour set 0 as start-up left it (frame pair 0x0E).
DirListConfig MainPanelConfig(const ColourSet& colour_set_0);

// The panel over the process's current directory; read and drawn by the first Process.
std::unique_ptr<Panel> CreatePanel(Platform& platform, const ColourSet& colour_set_0);

}  // namespace zipnav
