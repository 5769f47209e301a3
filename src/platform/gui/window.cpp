/*
 * Opens the program's one GLFW window with an OpenGL 2.1 context and runs its frame loop, turning
 * GLFW's callbacks into WindowListener calls. open stores the Window in the GLFW window's user
 * pointer, and every static callback finds it again through self. Keys go through mapGlfwKey, but
 * printable presses are left to the character callback, so each typed character reaches keyPressed
 * once. GLFW errors are kept as text in a file-scope string that open adds to its failure
 * messages.
 */
#include "platform/gui/window.h"

#include <GLFW/glfw3.h>

#include <cctype>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/frame_pacer.h"
#include "platform/image.h"
#include "platform/keys.h"

namespace sorvane {
namespace {

// Description of the latest GLFW error, set by onGlfwError and read by open; empty until an error
// arrives.
std::string g_lastGlfwError;

// A null description is stored as empty, because building a std::string from a null pointer is
// undefined.
void onGlfwError(int, const char* description) { g_lastGlfwError = description ? description : ""; }

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer builds only: Mesa's driver keeps a few blocks in its
// globals to the end, and glfwTerminate unloads it, after which they look
// like nameless leaks. Kept loaded, its globals still reach them.
void keepGlDriverLoaded() {
  // Visits each loaded shared object. A name ending in "_dri.so" (7 characters, hence n > 7) is
  // opened again with RTLD_NOLOAD, which only takes a reference to the object already loaded, and
  // with RTLD_NODELETE, which keeps it mapped after its last close. Returning 0 keeps the walk
  // going.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        const size_t n = name ? std::strlen(name) : 0;
        if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void keepGlDriverLoaded() {}
#endif

// GLFW numbers right 1 and middle 2, so those two swap here to give the listener 0 left, 1 middle,
// 2 right; any other button keeps GLFW's number.
int buttonNumber(int glfwButton) {
  switch (glfwButton) {
    case GLFW_MOUSE_BUTTON_LEFT: return 0;
    case GLFW_MOUSE_BUTTON_MIDDLE: return 1;
    case GLFW_MOUSE_BUTTON_RIGHT: return 2;
    default: return glfwButton;
  }
}

}  // namespace

// Special keys map through the switch. F1 to F12 are consecutive in GLFW, and the program's codes
// are taken in the same order from kKeyF1, so F5 gives kKeyF1 + 4.
int mapGlfwKey(int key, int scancode, bool shift) {
  switch (key) {
    case GLFW_KEY_SPACE: return ' ';
    case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return kKeyReturn;
    case GLFW_KEY_ESCAPE: return kKeyEscape;
    case GLFW_KEY_BACKSPACE: return kKeyBackspace;
    case GLFW_KEY_TAB: return kKeyTab;
    case GLFW_KEY_DELETE: return kKeyDelete;
    case GLFW_KEY_LEFT: return kKeyLeft;
    case GLFW_KEY_UP: return kKeyUp;
    case GLFW_KEY_RIGHT: return kKeyRight;
    case GLFW_KEY_DOWN: return kKeyDown;
    case GLFW_KEY_PAGE_UP: return kKeyPageUp;
    case GLFW_KEY_PAGE_DOWN: return kKeyPageDown;
    case GLFW_KEY_HOME: return kKeyHome;
    case GLFW_KEY_END: return kKeyEnd;
    case GLFW_KEY_INSERT: return kKeyInsert;
    default: break;
  }
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return kKeyF1 + (key - GLFW_KEY_F1);
  // Printable keys: the character of the user's layout when known.
  int c = -1;
  // A key name is used only when it is exactly one byte, so a multi-byte UTF-8 name falls back to
  // the key code. GLFW's letter keys are uppercase ASCII, so with no name GLFW_KEY_A (65) gives
  // 'a' (97), and 'A' with shift. A key outside 32..126 with no one-byte name, such as a modifier
  // alone, stays -1.
  if (const char* name = glfwGetKeyName(key, scancode); name && name[0] && !name[1]) {
    c = static_cast<unsigned char>(name[0]);
  } else if (key >= 32 && key < 127) {
    c = std::tolower(key);
  }
  // Shift only changes letters here: std::toupper leaves '1' as '1'.
  if (c >= 0 && shift) c = std::toupper(c);
  return c;
}

// glfwTerminate runs even when open failed after glfwInit.
Window::~Window() {
  if (window_) glfwDestroyWindow(window_);
  glfwTerminate();
}

bool Window::open(const WindowOptions& o, std::string* error) {
  // The callback is set before glfwInit so that an init failure already leaves its description for
  // the message below.
  glfwSetErrorCallback(onGlfwError);
  if (!glfwInit()) {
    if (error) *error = "cannot open a window: " + g_lastGlfwError;
    return false;
  }
  // Hints apply to the next glfwCreateWindow, so every one of them is set before that call.
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  // No multisampling, depth or stencil: on a software rasteriser 4x
  // multisampling cost several times the drawing itself; GlGraphics smooths
  // edges with anti-aliased lines and tessellates concave fills instead.
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_VISIBLE, o.visible ? GLFW_TRUE : GLFW_FALSE);
  // The class the desktop entry's StartupWMClass names, whatever the title.
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "Sorvane");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "sorvane");
  window_ = glfwCreateWindow(o.width, o.height, o.title.c_str(), nullptr, nullptr);
  if (!window_) {
    if (error) *error = "cannot open an OpenGL 2.1 window: " + g_lastGlfwError;
    return false;
  }
  windowedW_ = o.width;
  windowedH_ = o.height;
  // The user pointer is set before any callback is installed, so self finds this Window in every
  // callback.
  glfwSetWindowUserPointer(window_, this);
  glfwMakeContextCurrent(window_);
  // Looks for the driver among the loaded objects, so it runs after the context has been created.
  keepGlDriverLoaded();
  glfwSwapInterval(0);  // the frame pacer sets the rate
  glfwSetKeyCallback(window_, onKey);
  glfwSetCharModsCallback(window_, onChar);
  glfwSetCursorPosCallback(window_, onCursor);
  glfwSetMouseButtonCallback(window_, onButton);
  glfwSetFramebufferSizeCallback(window_, onResize);
  if (o.maximised) glfwMaximizeWindow(window_);
  return true;
}

// Valid only for windows made by open, which stores this pointer.
Window* Window::self(GLFWwindow* w) { return static_cast<Window*>(glfwGetWindowUserPointer(w)); }

// Printable keys arrive as the characters they type (onChar); this delivers
// the other keys' presses and every release.
void Window::onKey(GLFWwindow* w, int key, int scancode, int action, int mods) {
  Window* me = self(w);
  if (!me->listener_) return;
  // Mapped without shift, so a release reports the unshifted character that keyReleased promises;
  // keys mapped to -1 are dropped.
  const int k = mapGlfwKey(key, scancode, false);
  if (k < 0) return;
  const bool alt = mods & GLFW_MOD_ALT;
  if (action == GLFW_RELEASE) {
    me->listener_->keyReleased(k, alt);
    return;
  }
  // Codes from 32 up to below kKeyDelete are characters that onChar delivers as typed, so space
  // (32) is one of them; reporting them here too would send them twice. Other presses, including
  // GLFW_REPEAT, go to keyPressed.
  const bool typesACharacter = k >= 32 && k < kKeyDelete;
  if (!typesACharacter) me->listener_->keyPressed(k, alt);  // press and auto-repeat
}

void Window::onChar(GLFWwindow* w, unsigned codepoint, int mods) {
  Window* me = self(w);
  // Code points from 0x110000 up lie outside Unicode and are dropped.
  if (me->listener_ && codepoint < 0x110000)
    me->listener_->keyPressed(static_cast<int>(codepoint), mods & GLFW_MOD_ALT);
}

void Window::onCursor(GLFWwindow* w, double x, double y) {
  Window* me = self(w);
  // Positions are truncated to whole pixels.
  if (me->listener_) me->listener_->mouseMoved(static_cast<int>(x), static_cast<int>(y));
}

void Window::onButton(GLFWwindow* w, int button, int action, int mods) {
  Window* me = self(w);
  // Only presses are reported; releases are dropped.
  if (!me->listener_ || action != GLFW_PRESS) return;
  double x = 0, y = 0;
  // The button callback carries no position, so the pointer's position is read from GLFW when the
  // callback runs.
  glfwGetCursorPos(w, &x, &y);
  me->listener_->mousePressed(static_cast<int>(x), static_cast<int>(y), buttonNumber(button),
                              mods & GLFW_MOD_ALT);
}

void Window::onResize(GLFWwindow* w, int width, int height) {
  Window* me = self(w);
  // GLFW reports framebuffer pixels here, the same units as width() and height().
  if (me->listener_) me->listener_->windowResized(width, height);
}

void Window::run(FramePacer& pacer) {
  while (!glfwWindowShouldClose(window_)) {
    glfwPollEvents();
    // A listener removed during event handling ends the loop.
    if (!listener_) break;
    listener_->beforeFrame();
    // beforeFrame may ask the window to close; this check then ends the loop before that frame is
    // updated or drawn.
    if (glfwWindowShouldClose(window_)) break;
    listener_->update();
    listener_->draw();
    listener_->afterDraw();
    // The swap follows afterDraw, so afterDraw still sees the finished frame in the back buffer;
    // the pacer waits only once the frame is shown.
    glfwSwapBuffers(window_);
    pacer.waitForNextFrame();
  }
}

void Window::requestClose() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
bool Window::closeRequested() const { return glfwWindowShouldClose(window_); }

int Window::width() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  return h;
}

void Window::setTitle(const std::string& title) { glfwSetWindowTitle(window_, title.c_str()); }

bool Window::setIcon(const std::string& path) {
  Image img;
  if (!img.load(path)) return false;
  // Icons taller than 256 pixels are scaled down to 256 high. GLFW copies the pixels during the
  // call, so the local image may end with this function.
  if (img.height() > 256) img.resizeToHeight(256);
  GLFWimage icon{img.width(), img.height(), img.rgba().data()};
  glfwSetWindowIcon(window_, 1, &icon);
  return true;
}

void Window::position(int* x, int* y) const { glfwGetWindowPos(window_, x, y); }

int Window::screenWidth() const {
  // Takes the monitor of a fullscreen window, else the primary one; with no video mode, the
  // window's framebuffer width is returned instead.
  GLFWmonitor* monitor = glfwGetWindowMonitor(window_);
  if (!monitor) monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  return mode ? mode->width : width();
}

int Window::screenHeight() const {
  GLFWmonitor* monitor = glfwGetWindowMonitor(window_);
  if (!monitor) monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  return mode ? mode->height : height();
}

void Window::setFullscreen(bool on) {
  // Asking for the state the window already has does nothing.
  if (on == fullscreen_) return;
  if (on) {
    GLFWmonitor* monitor = glfwGetWindowMonitor(window_);
    if (!monitor) monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    // With no video mode the window stays windowed and fullscreen_ is unchanged.
    if (!mode) return;
    // The windowed position and size are saved before switching, so that leaving fullscreen puts
    // the window back where it was.
    glfwGetWindowPos(window_, &windowedX_, &windowedY_);
    glfwGetWindowSize(window_, &windowedW_, &windowedH_);
    glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
  } else {
    glfwSetWindowMonitor(window_, nullptr, windowedX_, windowedY_, windowedW_, windowedH_,
                         GLFW_DONT_CARE);
  }
  fullscreen_ = on;
}

void Window::minimise() { glfwIconifyWindow(window_); }

void Window::raiseAndRestore() {
  // glfwRestoreWindow also ends maximisation, so it runs only for a minimised window, and a
  // maximised window stays maximised.
  if (glfwGetWindowAttrib(window_, GLFW_ICONIFIED)) glfwRestoreWindow(window_);
  glfwShowWindow(window_);
  glfwFocusWindow(window_);
}

void Window::setCursorVisible(bool visible) {
  // GLFW_CURSOR_HIDDEN hides the pointer only while it is over the window and leaves it free to
  // move.
  glfwSetInputMode(window_, GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

}  // namespace sorvane
