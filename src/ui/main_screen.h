#pragma once
// The main screen's controls, drawn over the keyboard: today the "Catalog"
// button at the lower left. It is the bottom page of the application's page
// stack; it does not block playing.
//
// Threads: [main] only.

#include <string>

#include "ui/dwell_button.h"
#include "ui/page.h"

namespace sorvane {

struct ButtonLook {
  const uint32_t* dwellTime = nullptr;  // shared microseconds
  const uint32_t* aliveTime = nullptr;
  Color normal{255, 255, 255};
  Color selected{255, 255, 255};
};

// A momentary button with an icon, as the screens use them.
DwellButton makeIconButton(Graphics& g, const UiContext& ui, const ButtonLook& look, const std::string& text,
                           float x, float y, float size, const std::string& iconPath, int soundNumber = 1);

class MainScreen final : public Page {
 public:
  static constexpr const char* kName = "main";

  void setup(Graphics& g, const UiContext& ui, const ButtonLook& look, const std::string& iconDir);

  const char* name() const override { return kName; }
  void update(UiContext& ui, CommandSink& out) override;
  void draw(Graphics& g, const UiContext& ui) const override;
  bool blocksPlaying() const override { return false; }
  bool takesGaze() const override { return false; }

  const DwellButton& catalogButton() const { return catalog_; }

 private:
  DwellButton catalog_;
};

}  // namespace sorvane
