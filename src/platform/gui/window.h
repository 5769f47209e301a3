#pragma once
// The program's one window (GLFW, OpenGL 2.1 compatibility context) and its
// frame loop. Events are collected by glfwPollEvents at the start of each
// frame and delivered to the listener on the main thread before update, so
// update sees every click of the frame. Main thread only.

#include <string>

struct GLFWwindow;

namespace sorvane {

class FramePacer;

// Callbacks of the frame loop; all on the main thread.
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void beforeFrame() {}  // after events, before update
  virtual void update() {}
  virtual void draw() {}
  virtual void afterDraw() {}  // the frame is complete but not yet swapped
  // A key went down: the character it typed on the user's layout (so '<'
  // is '<' on every keyboard), or a special key code of platform/keys.h.
  // `alt` is the Alt state at the time of the event.
  virtual void keyPressed(int /*key*/, bool /*alt*/) {}
  // A key came up: its unshifted character or special code.
  virtual void keyReleased(int /*key*/, bool /*alt*/) {}
  virtual void mouseMoved(int /*x*/, int /*y*/) {}
  // Buttons numbered 0 left, 1 middle, 2 right.
  virtual void mousePressed(int /*x*/, int /*y*/, int /*button*/, bool /*alt*/) {}
  virtual void windowResized(int /*w*/, int /*h*/) {}
};

struct WindowOptions {
  int width = 1366;
  int height = 768;
  std::string title = "Sorvane";
  bool visible = true;
  bool maximised = true;  // shown maximised after creation
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the window and makes its context current. False with `error` when
  // there is no display or no OpenGL 2.1.
  bool open(const WindowOptions& options, std::string* error);
  bool isOpen() const { return window_ != nullptr; }

  void setListener(WindowListener* listener) { listener_ = listener; }
  // Runs frames (events, beforeFrame, update, draw, afterDraw, swap, pace)
  // until the window is asked to close.
  void run(FramePacer& pacer);
  void requestClose();
  bool closeRequested() const;

  // Framebuffer size in pixels.
  int width() const;
  int height() const;

  void setTitle(const std::string& title);
  // The window's icon from a picture file; false when it cannot be read.
  bool setIcon(const std::string& path);
  // Top-left corner on the screen, and the height of the screen it is on.
  void position(int* x, int* y) const;
  int screenWidth() const;
  int screenHeight() const;
  void setFullscreen(bool on);
  bool isFullscreen() const { return fullscreen_; }
  void minimise();
  // Brings the window to the front and restores it from minimised.
  void raiseAndRestore();
  // Hides or shows the mouse pointer.
  void setCursorVisible(bool visible);

  GLFWwindow* handle() const { return window_; }

 private:
  static Window* self(GLFWwindow* w);
  static void onKey(GLFWwindow* w, int key, int scancode, int action, int mods);
  static void onChar(GLFWwindow* w, unsigned codepoint, int mods);
  static void onCursor(GLFWwindow* w, double x, double y);
  static void onButton(GLFWwindow* w, int button, int action, int mods);
  static void onResize(GLFWwindow* w, int width, int height);

  GLFWwindow* window_ = nullptr;
  WindowListener* listener_ = nullptr;
  bool fullscreen_ = false;
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 1366, windowedH_ = 768;
};

// Maps a GLFW key to the program's key value (platform/keys.h); -1 for keys
// the program ignores (modifiers alone, unknown keys).
int mapGlfwKey(int glfwKey, int scancode, bool shift);

}  // namespace sorvane
