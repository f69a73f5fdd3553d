// The vistor program object: the font list window it makes once and deletes, and the player hooks
// it installs and takes back.
#include "player/gui/player_program.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "diagram/diagram_context.h"
#include "diagram/editor/editor_window.h"

namespace {

TEST(PlayerProgram, MakesTheFontListWindowOnceAndTakesItsHooksBack) {
  QPointer<TfrmGLFontDialog> dialog;
  {
    PlayerProgram program;
    EXPECT_EQ(program.FontDialog(), nullptr);
    EXPECT_EQ(program.Player(), nullptr);
    program.MakeFontDialog();
    dialog = program.FontDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->objectName(), "frmGLFontDialog");
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_FALSE(dialog->isVisible());
    program.MakeFontDialog();
    EXPECT_EQ(program.FontDialog(), dialog.data());

    program.Install();
    EXPECT_TRUE(Diagram().PlayerProgram);
    const PlayerWindowHooks& hooks = PlayerHooks();
    EXPECT_TRUE(hooks.create && hooks.show && hooks.storeOptions && hooks.playOrPause && hooks.stop);
  }
  EXPECT_FALSE(dialog);
  const PlayerWindowHooks& hooks = PlayerHooks();
  EXPECT_FALSE(hooks.create || hooks.show || hooks.storeOptions || hooks.playOrPause || hooks.stop);
  Diagram().Reset();
}

}  // namespace
