#pragma once
// A page of the interface: the main screen's controls, the catalog, and
// every page to come. The application keeps them on a page stack; the top
// page gets update and draw, and what a page wants done it posts as
// commands, which the application's dispatcher carries out after the page's
// update. A page never reaches into the rest of the program.
//
// Threads: [main] only.

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "ui/command.h"
#include "ui/ui_context.h"

namespace sorvane {

// Where a page's update puts its commands.
class CommandSink {
 public:
  virtual ~CommandSink() = default;
  virtual void post(Command command) = 0;
  void post(CommandKind kind, int value = 0) {
    Command c;
    c.kind = kind;
    c.value = value;
    c.source = CommandSource::Dwell;
    post(std::move(c));
  }
  void post(CommandKind kind, std::string text) {
    Command c;
    c.kind = kind;
    c.source = CommandSource::Dwell;
    c.text = std::move(text);
    post(std::move(c));
  }
};

// Collects commands to hand on later.
class CommandList final : public CommandSink {
 public:
  using CommandSink::post;
  void post(Command command) override { commands.push_back(std::move(command)); }
  std::vector<Command> commands;
};

class Page {
 public:
  virtual ~Page() = default;
  // Stable name, used in logs and the headless report.
  virtual const char* name() const = 0;
  // Called when the page comes on top of the stack.
  virtual void opened(const UiContext& /*ui*/) {}
  virtual void update(UiContext& ui, CommandSink& out) = 0;
  virtual void draw(Graphics& g, const UiContext& ui) const = 0;
  // While open, the keyboard plays nothing.
  virtual bool blocksPlaying() const = 0;
  // Covers the screen and takes the gaze: the keyboard and the tracker's
  // status are not drawn underneath.
  virtual bool takesGaze() const = 0;
};

}  // namespace sorvane
