#pragma once
// The vistor program's windows: Install() makes the diagram window create the player window when it
// is made (the diagram window owns it; this object keeps the handle the player hooks use), and the
// font list window is this object's, made hidden at start.

#include <QPointer>
#include <memory>

#include "player/gui/font_dialog.h"
#include "player/gui/player_window.h"

class PlayerProgram {
 public:
  PlayerProgram() = default;
  // Takes the player hooks back, which reach this object.
  ~PlayerProgram();
  PlayerProgram(const PlayerProgram&) = delete;
  PlayerProgram& operator=(const PlayerProgram&) = delete;

  // Sets the diagram context up as the player program's and installs the diagram window's player
  // hooks.
  void Install();
  // The font list window, hidden; made once.
  void MakeFontDialog();

  // Null until a diagram window made one and again once that window is gone.
  TfrmGLPlayer* Player() const { return player_; }
  TfrmGLFontDialog* FontDialog() const { return fontDialog_.get(); }

 private:
  QPointer<TfrmGLPlayer> player_;
  std::unique_ptr<TfrmGLFontDialog> fontDialog_;
};
