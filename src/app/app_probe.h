#pragma once
// AppProbe: a read-only view into a running App for tests and checks: the
// owners' state as the pages, the keyboard and the mixer hold it. Changes
// go through the App's input (keys, clicks, the gaze) like a user's.

#include <vector>

#include "app/app.h"

namespace sorvane {

class AppProbe {
 public:
  explicit AppProbe(const App& app) : app_(app) {}

  const MainScreen& mainScreen() const { return app_.pages_.mainScreen(); }
  const OptionsPage& optionsPage() const { return app_.pages_.optionsPage(); }
  const AdvancedPage& advancedPage() const { return app_.pages_.advancedPage(); }
  const CatalogScreen& catalogScreen() const { return app_.songs_.screen(); }
  const AppPlay& play() const { return app_.play_; }
  const AppSound& sound() const { return app_.sound_; }
  const GazeInput& gaze() const { return app_.gaze_.input(); }
  const AppSongRun& songRun() const { return app_.songRun_; }
  const std::vector<Command>& pendingSongRequests() const { return app_.songRun_.pendingRequests(); }
  const PersistedParameters& parameters() const { return app_.parameters_; }
  const KeyboardModes& modes() const { return app_.modes_; }
  const Page* topPage() const { return app_.pages_.top(); }
  bool buttonsLocked() const { return app_.ui_.buttonsLocked; }
  bool permanentAlt() const { return app_.shortcuts_.permanentAlt(); }

 private:
  const App& app_;
};

}  // namespace sorvane
