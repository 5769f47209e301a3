#pragma once
// How the visual guide joins the guide point to the next target. The numbers
// are the ones the diagnostic overlay shows as "PathLength".

namespace sorvane {

enum class GuideStyle {
  ShortLine = 0,  // "short Line" on: a short arrow pair towards the target
  LongLine = 1,   // an arrow pair all the way to the target
  None = 3,       // the visual guide is off
};

inline GuideStyle guideStyleFor(bool visualGuide, bool shortLine) {
  if (!visualGuide) return GuideStyle::None;
  return shortLine ? GuideStyle::ShortLine : GuideStyle::LongLine;
}

}  // namespace sorvane
