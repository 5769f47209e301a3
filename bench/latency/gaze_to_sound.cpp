// Gaze to sound through the running program: sends gaze samples over OSC
// ("/sorvane/gaze X Y" to 127.0.0.1:12345) at keys of the default 12-key
// ring, records the program's JACK output with a client of its own, and
// prints how long each note took from the tracker sample that completes the
// fixation to its first non-zero sample at the output port.
//
// Both ends are stamped with jack_get_time(): the send just before it goes
// out, the sound when the recording callback of the cycle that carries it
// runs, plus the sample's offset in the buffer. The port's time is what the server hands on; a real device
// adds its own playback latency after it.
//
// Usage: gaze_to_sound [--notes N] [--interval-ms MS] [--width W] [--height H]
// Prints one line: frames, period ms, notes measured, notes missed, median,
// 99th percentile and worst latency in ms, median and worst in periods, and
// the worst less one period (the goal: at most 1 ms);
// --verbose adds one line per note before it.

#include <arpa/inet.h>
#include <jack/jack.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kThreshold = 1e-4f;
constexpr int kPort = 12345;
constexpr double kSilenceSeconds = 0.25;  // quiet this long before the next note
constexpr double kNoteTimeoutSeconds = 1.0;
constexpr double kSilenceTimeoutSeconds = 5.0;

struct Recorder {
  jack_client_t* client = nullptr;
  jack_port_t* in[2] = {nullptr, nullptr};
  // Written by the process callback, read by main.
  std::atomic<bool> armed{false};
  std::atomic<bool> heard{false};
  std::atomic<jack_time_t> heardAt{0};  // microseconds, JACK's clock
  std::atomic<uint64_t> quietFrames{0};
  std::atomic<bool> serverGone{false};
};

void shutdown(void* arg) { static_cast<Recorder*>(arg)->serverGone.store(true); }

int process(jack_nframes_t frames, void* arg) {
  auto* r = static_cast<Recorder*>(arg);
  const float* ch[2];
  for (int c = 0; c < 2; ++c) ch[c] = static_cast<const float*>(jack_port_get_buffer(r->in[c], frames));
  jack_nframes_t firstLoud = frames, lastLoud = frames;
  for (jack_nframes_t i = 0; i < frames; ++i) {
    if (std::fabs(ch[0][i]) > kThreshold || std::fabs(ch[1][i]) > kThreshold) {
      if (firstLoud == frames) firstLoud = i;
      lastLoud = i;
    }
  }
  if (firstLoud == frames) {
    r->quietFrames.fetch_add(frames, std::memory_order_relaxed);
    return 0;
  }
  r->quietFrames.store(frames - 1 - lastLoud, std::memory_order_relaxed);
  if (r->armed.load(std::memory_order_acquire) && !r->heard.load(std::memory_order_relaxed)) {
    // When the data reached the port, measured as this callback runs (it runs
    // after the program's in the same cycle). The cycle times of the dummy
    // driver are nominal: on a loaded machine they stray by tens of ms.
    const double offsetUsecs = firstLoud * 1e6 / jack_get_sample_rate(r->client);
    r->heardAt.store(jack_get_time() + static_cast<jack_time_t>(offsetUsecs), std::memory_order_relaxed);
    r->heard.store(true, std::memory_order_release);
  }
  return 0;
}

// One "/sorvane/gaze" message with two float arguments, as OSC lays it out:
// padded address, padded type tags, big-endian values.
std::vector<char> gazeMessage(float x, float y) {
  std::vector<char> m;
  auto padded = [&](const char* s) {
    const size_t n = std::strlen(s) + 1;
    m.insert(m.end(), s, s + n);
    m.resize((m.size() + 3) / 4 * 4, '\0');
  };
  padded("/sorvane/gaze");
  padded(",ff");
  for (float v : {x, y}) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    bits = htonl(bits);
    const char* b = reinterpret_cast<const char*>(&bits);
    m.insert(m.end(), b, b + 4);
  }
  return m;
}

class GazeSender {
 public:
  GazeSender() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(kPort);
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~GazeSender() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // Sends a sample; returns JACK's time (microseconds) just before the send.
  jack_time_t send(float x, float y) {
    const std::vector<char> m = gazeMessage(x, y);
    const jack_time_t t = jack_get_time();
    ::sendto(fd_, m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    return t;
  }

 private:
  int fd_ = -1;
  sockaddr_in to_{};
};

// Sleeps until `*next` on the monotonic clock and moves it on by `ns`. After
// a stall the schedule starts again from now: a burst of samples sent to
// catch up would reach the program within one of its polls.
void tick(timespec* next, long ns) {
  next->tv_nsec += ns;
  while (next->tv_nsec >= 1000000000L) {
    next->tv_nsec -= 1000000000L;
    ++next->tv_sec;
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (now.tv_sec > next->tv_sec || (now.tv_sec == next->tv_sec && now.tv_nsec > next->tv_nsec)) {
    *next = now;
    return;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, next, nullptr);
}

bool connectProgram(Recorder& r) {
  const char** ports = jack_get_ports(r.client, "^Sorvane", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  if (!ports || !ports[0]) {
    std::fprintf(stderr, "gaze_to_sound: no audio output port of a \"Sorvane\" client\n");
    if (ports) jack_free(ports);
    return false;
  }
  bool ok = true;
  for (int c = 0; c < 2 && ports[c]; ++c) {
    if (jack_connect(r.client, ports[c], jack_port_name(r.in[c])) != 0) {
      std::fprintf(stderr, "gaze_to_sound: cannot connect %s\n", ports[c]);
      ok = false;
    }
  }
  jack_free(ports);
  return ok;
}

// The value below which `share` of the values lie (linear between ranks).
double percentile(std::vector<double> v, double share) {
  std::sort(v.begin(), v.end());
  const double rank = share * static_cast<double>(v.size() - 1);
  const size_t low = static_cast<size_t>(rank);
  const size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (rank - static_cast<double>(low));
}

}  // namespace

int main(int argc, char** argv) {
  int notes = 40, intervalMs = 8, width = 1366, height = 768;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](int* out) {
      if (i + 1 >= argc || (*out = std::atoi(argv[++i])) <= 0) {
        std::fprintf(stderr, "gaze_to_sound: %s needs a positive number\n", a.c_str());
        std::exit(2);
      }
    };
    if (a == "--notes") value(&notes);
    else if (a == "--interval-ms") value(&intervalMs);
    else if (a == "--width") value(&width);
    else if (a == "--height") value(&height);
    else if (a == "--verbose") verbose = true;
    else {
      std::fprintf(stderr, "usage: gaze_to_sound [--notes N] [--interval-ms MS] [--width W] [--height H] [--verbose]\n");
      return 2;
    }
  }

  Recorder r;
  jack_status_t status;
  r.client = jack_client_open("gaze_to_sound", JackNoStartServer, &status);
  if (!r.client) {
    std::fprintf(stderr, "gaze_to_sound: no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
    return 1;
  }
  for (int c = 0; c < 2; ++c) {
    r.in[c] = jack_port_register(r.client, c ? "in_2" : "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  }
  jack_set_process_callback(r.client, process, &r);
  jack_on_shutdown(r.client, shutdown, &r);
  if (!r.in[0] || !r.in[1] || jack_activate(r.client) != 0 || !connectProgram(r)) {
    jack_client_close(r.client);
    return 1;
  }
  const double rate = jack_get_sample_rate(r.client);
  const jack_nframes_t period = jack_get_buffer_size(r.client);
  const double periodMs = period * 1000.0 / rate;

  GazeSender sender;
  if (!sender.ok()) {
    std::perror("gaze_to_sound: socket");
    return 1;
  }
  const long intervalNs = intervalMs * 1000000L;
  const float restX = 5, restY = 5;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);

  std::vector<double> latencies;
  int missed = 0;
  for (int n = 0; n < notes && !r.serverGone.load(); ++n) {
    // Rest outside the ring until the previous note has died away.
    r.armed.store(false);
    r.quietFrames.store(0);
    const uint64_t quietNeeded = static_cast<uint64_t>(kSilenceSeconds * rate);
    bool silent = false;
    for (int t = 0; t * intervalMs < kSilenceTimeoutSeconds * 1000; ++t) {
      sender.send(restX, restY);
      tick(&next, intervalNs);
      if (r.quietFrames.load() >= quietNeeded) {
        silent = true;
        break;
      }
    }
    if (!silent) {
      std::fprintf(stderr, "gaze_to_sound: the output never fell silent; is a note stuck?\n");
      ++missed;
      continue;
    }

    // Look at the key's centre; the second sample there completes the fixation.
    const int key = n % 12 + 1;
    const double phi = (key - 0.5) * 2 * M_PI / 12;
    const double radius = height / 2.0 * (0.6 + 1.1) / 2;
    const float x = static_cast<float>(width / 2.0 - std::cos(phi) * radius);
    const float y = static_cast<float>(height / 2.0 + std::sin(phi) * radius);
    r.heard.store(false);
    r.armed.store(true, std::memory_order_release);
    jack_time_t fixationSent = 0;
    int sent = 0;
    for (; sent * intervalMs < kNoteTimeoutSeconds * 1000 && !r.heard.load(std::memory_order_acquire); ++sent) {
      const jack_time_t t = sender.send(x, y);
      if (sent == 1) fixationSent = t;
      tick(&next, intervalNs);
    }
    if (!r.heard.load(std::memory_order_acquire)) {
      std::fprintf(stderr, "gaze_to_sound: key %d gave no sound within %.0f s\n", key, kNoteTimeoutSeconds);
      ++missed;
      continue;
    }
    const jack_time_t heardAt = r.heardAt.load();
    const double ms = (static_cast<double>(heardAt) - static_cast<double>(fixationSent)) / 1000.0;
    if (fixationSent == 0 || ms < 0) {
      // Sound after the first sample on the key: the filter let it through early.
      std::fprintf(stderr, "gaze_to_sound: key %d sounded before its second sample\n", key);
      ++missed;
      continue;
    }
    latencies.push_back(ms);
    if (verbose) std::printf("note %d key %d: %.3f ms (%d samples sent)\n", n + 1, key, ms, sent);
  }
  if (r.serverGone.load()) {
    std::fprintf(stderr, "gaze_to_sound: the JACK server went away\n");
    return 1;
  }
  jack_client_close(r.client);

  if (latencies.empty()) {
    std::fprintf(stderr, "gaze_to_sound: no note measured\n");
    return 1;
  }
  const double med = percentile(latencies, 0.5);
  const double worst = *std::max_element(latencies.begin(), latencies.end());
  std::printf("%6u %9.2f %6zu %6d %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", period, periodMs, latencies.size(), missed,
              med, percentile(latencies, 0.99), worst, med / periodMs, worst / periodMs, worst - periodMs);
  return 0;
}
