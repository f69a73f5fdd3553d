#pragma once
// What the arrow figures and the deletion of figures need of a text figure beyond the figure
// interface: the frame an attached arrow end is clipped to, and the text's link to the arrow that
// names it. The text figure implements it; arrows reach it from the figure list.

#include <cstdint>

#include "diagram/arrow_geometry.h"
#include "diagram/figure.h"

class ArrowTextPeer {
 public:
  virtual ~ArrowTextPeer() = default;
  // The frame in world units (left, top, right, bottom).
  virtual TextFrameRect TextFrame() const = 0;
  // ArrowId and ArrowIndex: the Id and the 1-based figure-list position of the arrow naming the
  // text (-1 and 0 for none).
  virtual int32_t ArrowLinkId() const = 0;
  virtual void SetArrowLink(int32_t arrowId, int32_t arrowIndex) = 0;
  // A text that takes this text's place in a new attachment copies its font slot and measures itself.
  virtual void TakeLabelFrom(const ArrowTextPeer& /*source*/) {}
};

// The text peer of a figure that is a text, else null.
inline ArrowTextPeer* TextPeerOf(TglFigure* figure) {
  return figure && figure->GetKindName() == QLatin1String("Text") ? dynamic_cast<ArrowTextPeer*>(figure)
                                                                  : nullptr;
}
