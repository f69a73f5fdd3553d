#include "player/gui/player_program.h"

#include <QCheckBox>
#include <QPushButton>

#include "diagram/diagram_context.h"
#include "diagram/editor/editor_window.h"
#include "platform/gui/screen_placement.h"

PlayerProgram::~PlayerProgram() {
  PlayerHooks() = PlayerWindowHooks{};
}

void PlayerProgram::Install() {
  Diagram().PlayerProgram = true;
  PlayerWindowHooks& hooks = PlayerHooks();
  hooks.create = [this](TfrmGLMain& window) {
    if (!player_) player_ = new TfrmGLPlayer(&window);
    Diagram().ResizeCombineArrows = [player = player_] { return player && player->CheckBox1->isChecked(); };
  };
  hooks.show = [this] {
    if (!player_) return;
    player_->show();
    // At its place as far as the room beside the editor's tool bar allows, as the diagram window.
    if (auto* main = dynamic_cast<TfrmGLMain*>(player_->parentWidget()))
      MoveWithinArea(player_, player_->frameGeometry().topLeft(), main->PlayerArea());
  };
  hooks.storeOptions = [this] {
    if (player_) player_->StoreOptions();
  };
  hooks.playOrPause = [this] {
    if (!player_) return;
    if (player_->BitBtn8->isEnabled()) {
      player_->BitBtn8Click();
    } else if (player_->BitBtn2->isEnabled()) {
      player_->BitBtn2Click();
    }
  };
  hooks.stop = [this] {
    if (player_) player_->BitBtn7Click();
  };
}

void PlayerProgram::MakeFontDialog() {
  if (!fontDialog_) fontDialog_ = std::make_unique<TfrmGLFontDialog>(nullptr);
}
