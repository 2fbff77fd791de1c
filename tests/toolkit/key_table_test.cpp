// The toolkit's key table over the headless keyboard: bindings, sequences and unbound keys.
#include <gtest/gtest.h>

#include "platform/keyboard/keys.h"
#include "tests/support/headless.h"
#include "toolkit/key_table.h"

namespace zipnav::test {
namespace {

TEST(KeyTable, FirstBindingWinsAndSequencesWaitForTheirSecondKey) {
  // F1 bound twice, Ctrl+K Ctrl+B a sequence, Space a character key.
  const uint8_t bytes[] = {3, 0, 0x3B, 201, 3, 0, 0x3B, 31, 3, 0x0B, 0x02, 81, 2, 0x20, 119, 0};
  KeyTable table = KeyTable::FromBytes(bytes);
  ASSERT_EQ(table.bindings().size(), 4u);
  Headless h;
  h.keyboard.Press(key::kF1);
  h.keyboard.Press(key::Ctrl('k'));
  h.keyboard.Press(key::Ctrl('b'));
  h.keyboard.Press(key::Ctrl('k'));
  h.keyboard.Press('x');
  h.keyboard.Press(key::kSpace);
  h.keyboard.Press('q');
  EXPECT_EQ(table.Read(h.keyboard).command, 201);
  EXPECT_EQ(table.Read(h.keyboard).command, 81);
  EXPECT_EQ(table.Read(h.keyboard).command, 0);  // Ctrl+K then an unbound second key
  EXPECT_EQ(table.Read(h.keyboard).command, 119);
  EXPECT_EQ(table.Read(h.keyboard).command, 0);
}

}  // namespace
}  // namespace zipnav::test
