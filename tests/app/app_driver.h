#pragma once
// Drives the whole program in process the way a user does: a headless
// `sorvane play` session at a chosen window size, with clicks, dwells and
// keys on the controls the frame offers, found by their names. Shared by the
// layout check and the effect table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/headless_runner.h"
#include "songs/song_catalog.h"

namespace sorvane {

class AppDriver {
 public:
  explicit AppDriver(const std::string& tag)
      : user_(std::filesystem::temp_directory_path() / ("sorvane_" + tag + "_" + std::to_string(::getpid()))) {
    const std::string root = std::string(SORVANE_RESOURCE_DIR) + "/catalog";
    SongCatalog catalog(root);
    catalog.buildRoot();
    for (const CatalogEntry& e : catalog.entries())
      if (folder.path.empty() && e.kind == CatalogEntry::Kind::Folder) folder = e;
    if (folder.path.empty()) return;
    SongCatalog inside(root);
    inside.build(folder.path);
    for (const CatalogEntry& e : inside.entries()) {
      if (e.kind != CatalogEntry::Kind::Exercise) continue;
      if (song.path.empty()) song = e;
      const std::string& p = e.path;
      if (accompanied.path.empty() && p.size() > 4 && p.compare(p.size() - 4, 4, ".xml") == 0) accompanied = e;
    }
  }
  ~AppDriver() {
    session_.reset();
    std::filesystem::remove_all(user_);
  }

  // A fresh start in free play with an empty user folder. `settings`: lines
  // added to the resource folder's "settings.txt" (a copy of the folder).
  void start(int w = 1366, int h = 768, const std::string& settings = {}) {
    namespace fs = std::filesystem;
    session_.reset();
    fs::remove_all(user_);
    fs::create_directories(user_);
    std::string resource = std::string(SORVANE_RESOURCE_DIR) + "/";
    if (!settings.empty() || longCatalog) {
      const fs::path res = user_ / "resources";
      fs::create_directories(res);
      for (const auto& e : fs::directory_iterator(SORVANE_RESOURCE_DIR)) {
        const fs::path name = e.path().filename();
        if (name == "settings.txt" || (longCatalog && name == "catalog")) continue;
        fs::create_symlink(e.path(), res / name);
      }
      std::ifstream in(std::string(SORVANE_RESOURCE_DIR) + "/settings.txt", std::ios::binary);
      std::ofstream out(res / "settings.txt", std::ios::binary);
      out << in.rdbuf() << "\n" << settings << "\n";
      if (longCatalog) {
        // One folder of 40 songs (names only: the grid lists them unread).
        const fs::path many = res / "catalog" / "1-Many";
        fs::create_directories(many);
        for (int i = 1; i <= 40; ++i) std::ofstream(many / (std::to_string(i) + "-Song number " + std::to_string(i) + ".csv"));
      }
      resource = res.string() + "/";
    }
    w_ = w;
    h_ = h;
    graphics_ = std::make_unique<HeadlessGraphics>(w, h);
    PlayRun run;
    run.folders.resource = resource;
    run.folders.user = user_.string() + "/";
    run.keepTake = false;
    run.width = w;
    run.height = h;
    session_ = std::make_unique<HeadlessSession>(run, *graphics_);
    session_->app().collectOfferedTargets(&offered_);
    session_->advanceTo(100);
  }

  void frames(int ms = 150) { session_->advanceTo(session_->nowMs() + ms); }
  void click(float fx, float fy) {
    ScriptEvent e;
    e.kind = ScriptEventKind::Click;
    e.x = fx * static_cast<float>(w_);
    e.y = fy * static_cast<float>(h_);
    session_->feed(e);
    frames();
  }
  void click(const DwellButton& b) { click(b.centreX, b.centreY); }
  // The tracker resting on a window point (pixels) for `ms`.
  void look(Point p, int ms) {
    for (int t = 0; t < ms; t += 16) {
      ScriptEvent e;
      e.kind = ScriptEventKind::Gaze;
      e.x = p.x;
      e.y = p.y;
      session_->feed(e);
      session_->advanceTo(session_->nowMs() + 16);
    }
  }
  void key(int k, bool alt) {
    ScriptEvent e;
    e.kind = ScriptEventKind::Key;
    e.key = k;
    e.alt = alt;
    session_->feed(e);
    frames();
  }
  void command(CommandKind kind, int value = 0, std::string text = {}) {
    session_->app().dispatch(Command{kind, value, CommandSource::Program, std::move(text)});
    frames();
  }
  void loadSong(int mode, const std::string& path = {}) {
    command(CommandKind::LoadSong, 0, path.empty() ? song.path : path);
    command(CommandKind::PracticeModeSet, mode);
  }
  // The offered target of that name in the last frame, or null.
  const OfferedTarget* target(const std::string& name) const {
    for (const OfferedTarget& t : offered_)
      if (t.name == name) return &t;
    return nullptr;
  }

  App& app() { return session_->app(); }
  HeadlessSession& session() { return *session_; }
  HeadlessGraphics& graphics() { return *graphics_; }
  const std::vector<OfferedTarget>& offered() const { return offered_; }
  const std::filesystem::path& userFolder() const { return user_; }
  int width() const { return w_; }
  int height() const { return h_; }

  // The first folder of the catalog, its first song, and its first song in
  // the XML form (with a MIDI file and a recording to accompany it).
  CatalogEntry folder, song, accompanied;
  // The next start uses a catalog of one folder of 40 songs (at the first
  // folder's place), until cleared.
  bool longCatalog = false;

 private:
  std::filesystem::path user_;
  int w_ = 1366, h_ = 768;
  std::unique_ptr<HeadlessGraphics> graphics_;
  std::unique_ptr<HeadlessSession> session_;
  std::vector<OfferedTarget> offered_;
};

}  // namespace sorvane
