#include "player/gui/player_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QWindow>
#include <functional>
#include <QPushButton>
#include <QTimer>

#include "diagram/diagram_context.h"
#include "diagram/editor/editor_window.h"
#include "platform/gui/screen_placement.h"

namespace {

// Runs an action once, when the window is first on the screen (its native window exposed, or the
// window painted, whichever is told first), then goes.
class OnFirstExpose : public QObject {
 public:
  OnFirstExpose(QWidget* window, std::function<void()> action)
      : QObject(window), window_(window), action_(std::move(action)) {
    // Through the application: the native window may be made anew before it is mapped.
    qApp->installEventFilter(this);
    // Where neither is told (no window manager), a second at most.
    QTimer::singleShot(1000, this, [this] { run(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool exposed = event->type() == QEvent::Expose && window_ && watched == window_->windowHandle() &&
                         window_->windowHandle()->isExposed();
    const bool painted = event->type() == QEvent::Paint && watched == window_;
    if (exposed || painted) run();
    return QObject::eventFilter(watched, event);
  }

 private:
  void run() {
    if (!action_) return;
    const std::function<void()> action = std::move(action_);
    action_ = nullptr;
    qApp->removeEventFilter(this);
    deleteLater();
    action();
  }

  QWidget* window_;
  std::function<void()> action_;
};

}  // namespace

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
    auto* main = dynamic_cast<TfrmGLMain*>(player_->parentWidget());
    const auto show = [player = player_, main] {
      if (!player) return;
      player->show();
      // At its place as far as the room beside the editor's tool bar allows, as the diagram window.
      if (main) MoveWithinArea(player, player->frameGeometry().topLeft(), main->PlayerArea());
    };
    // Shown once the diagram window is on the screen: a window manager stacks the window mapped last
    // on top, and keeps a tool window above the window it belongs to only when that one was mapped
    // first.
    if (!main || (main->windowHandle() && main->windowHandle()->isExposed())) {
      show();
      return;
    }
    new OnFirstExpose(main, show);
  };
  // Called as the diagram window closes: a recording under way keeps its frames.
  hooks.storeOptions = [this] {
    if (!player_) return;
    player_->EndRecording();
    player_->StoreOptions();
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
