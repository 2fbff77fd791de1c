#include "diz/id_line.h"

#include "diz/text_file.h"
#include "program/popup.h"

namespace zipnav {

void LoadIdLine(Context& context) {
  context.logo_id.id_line = IdLineFromText(ReadOwnFile(context, context.paths.id_file));
}

void EditIdLine(Context& context) {
  Screen& screen = context.platform.screen;
  screen.SetCursorShape(CursorShape::Normal);
  OpenPopup(context.ui, 17, 14, 63, 14, "Enter New ID String", 1);
  screen.PutText(18, 14, context.logo_id.id_line, 0x1F);
  context.logo_id.id_line = Cut(
      InputField(context.ui, kIdLineWidth, 18, 14, 0x1F, {.chars = FieldChars::kPrintable}),
      kIdLineWidth);
  const bool stored = ReplaceOwnFile(context, context.paths.id_file, context.logo_id.id_line + "\r\n");
  ClosePopup(context.ui);
  screen.SetCursorShape(CursorShape::Hidden);
  if (stored) return;
  // The new line still serves this run; nothing on the description screen is lost.
  ShowCenteredMessage(context.ui, 31, "ERROR!",
                      " ZIPNAV.SYS cannot be written: the new ID line lasts this run", 2);
  ErrorTone(context.platform.speaker);
  context.platform.keyboard.ReadKey();
  ClosePopup(context.ui);
}

}  // namespace zipnav
