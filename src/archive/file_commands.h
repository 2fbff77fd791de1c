#pragma once
// The plain file commands of the main screen: rename (Alt+R), move into a directory picked
// from drive C's tree (Alt+M), make a directory (Ins) and delete (Del) the current item or
// every marked one. Renaming and making directories go through DOS; moving and deleting run
// MOVE and DELTREE. None of them acts on "..", on a drive entry (whose path is its bare
// letter) or on an empty list, and a path or command line too long to be used whole skips
// its item with a popup naming it: a cut path can name another file or a whole tree.
#include "program/context.h"

namespace zipnav {

void RenameItem(Context& context);
void MoveItem(Context& context);
void MakeDirectory(Context& context);
// With items marked, hands over to DeleteMarked.
void DeleteItem(Context& context);
void DeleteMarked(Context& context);

}  // namespace zipnav
